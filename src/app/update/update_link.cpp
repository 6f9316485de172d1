/*
 * Runs each release check on a detached thread and hands its result to the main thread through a
 * channel. `take_results` turns the result into the status, the offer and the blocking flag, which
 * the other methods read. `check_in_flight_` starts true because the constructor starts a check
 * itself.
 */
#include "app/update/update_link.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace pelmora::app {

UpdateLink::UpdateLink(Check check, OpenUrl open_url, std::function<void()> wake)
    : results_(core::channel<update::UpdateCheckResult>().second),
      check_(std::move(check)),
      open_url_(std::move(open_url)),
      wake_(std::move(wake)) {
    start_check();
}

void UpdateLink::request_check() {
    if (check_in_flight_) return;
    check_in_flight_ = true;
    download_note_.reset();
    start_check();
}

bool UpdateLink::take_results() {
    bool must_take = false;
    while (auto result = results_.try_recv()) {
        check_in_flight_ = false;
        status_ = *result;
        // An offer replaces the one before; any other result clears it, and blocking with it, so
        // both follow the last result taken.
        if (const auto* o = update::offer_of(status_)) {
            offer_ = *o;
            blocking_ = o->required;
            must_take = must_take || blocking_;
        } else {
            offer_.reset();
            blocking_ = false;
        }
    }
    return must_take;
}

bool UpdateLink::required_pending() const {
    return offer_ && std::holds_alternative<update::Required>(status_);
}

void UpdateLink::open_download() {
    if (!offer_) return;
    auto error = open_url_ ? open_url_(offer_->download_url) : std::nullopt;
    download_note_ = error ? std::move(*error) : "Opening download in your browser\u2026";
}

void UpdateLink::start_check() {
    auto [tx, rx] = core::channel<update::UpdateCheckResult>();
    // Set before the thread starts, so that a fast result cannot arrive while there is no waker.
    if (wake_) rx.set_waker(wake_);
    results_ = std::move(rx);
    try {
        std::thread([check = check_, tx = std::move(tx)] {
            (void)tx.send(check ? check() : update::UpdateCheckResult{update::UpToDate{}});
        }).detach();
    } catch (const std::exception&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

void UpdateLink::take_results_from(core::Receiver<update::UpdateCheckResult> results) {
    results_ = std::move(results);
}

}  // namespace pelmora::app
