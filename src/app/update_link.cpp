/*
 * Checks for a newer release off the main thread and keeps what came of it in its members. A check
 * sends one result; `take_results` must be called to collect it, and until then `request_check`
 * does nothing, since `check_in_flight` is cleared only there.
 */
#include "app/update_link.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace pelmora::app {

// `results` needs a receiver from the start, so it gets one whose sender is already gone;
// `start_check` replaces it at once.
UpdateLink::UpdateLink(Check check, OpenUrl open_url, std::function<void()> wake)
    : results(core::channel<update::UpdateCheckResult>().second),
      check_(std::move(check)),
      open_url_(std::move(open_url)),
      wake_(std::move(wake)) {
    start_check();
}

void UpdateLink::request_check() {
    if (check_in_flight) return;
    check_in_flight = true;
    download_note.reset();
    start_check();
}

bool UpdateLink::take_results() {
    bool must_take = false;
    while (auto result = results.try_recv()) {
        check_in_flight = false;
        status = *result;
        if (const auto* o = update::offer_of(status)) {
            offer = *o;
            blocking = o->required;
            must_take = must_take || blocking;
        } else {
            offer.reset();
            blocking = false;
        }
    }
    return must_take;
}

bool UpdateLink::required_pending() const {
    return offer && std::holds_alternative<update::Required>(status);
}

void UpdateLink::open_download() {
    if (!offer) return;
    auto error = open_url_ ? open_url_(offer->download_url) : std::nullopt;
    download_note = error ? std::move(*error) : "Opening download in your browser\u2026";
}

void UpdateLink::start_check() {
    auto [tx, rx] = core::channel<update::UpdateCheckResult>();
    if (wake_) rx.set_waker(wake_);
    results = std::move(rx);
    try {
        // The thread owns a copy of the check and the sender and never touches this object, so it
        // may outlive it.
        std::thread([check = check_, tx = std::move(tx)] {
            (void)tx.send(check ? check() : update::UpdateCheckResult{update::UpToDate{}});
        }).detach();
    } catch (const std::exception&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

}  // namespace pelmora::app
