// The release check as the model sees it: each check on a thread of its own, its result taken
// in the frame, the offer it made and whether that blocks the application, and "Download
// Update". Main thread; the check's thread only sends its result.
#pragma once

#include "core/channel.hpp"
#include "update/update_check.hpp"

#include <functional>
#include <optional>
#include <string>

namespace pelmora::app {

class UpdateLink {
  public:
    using Check = std::function<update::UpdateCheckResult()>;
    using OpenUrl = std::function<std::optional<std::string>(const std::string& url)>;

    // Starts the first check.
    UpdateLink(Check check, OpenUrl open_url, std::function<void()> wake);

    // "Check for Updates": a new check unless one is running. Its result arrives on a fresh
    // channel, so a late result of an older check is dropped.
    void request_check();
    // Takes the results that arrived; true when one of them is an offer that must be taken.
    bool take_results();
    // An offer that must be taken is pending: the frame stops after its window.
    bool required_pending() const;
    // "Download Update": `download_note` then says "Opening download in your browser…" or why
    // it could not.
    void open_download();

    const update::UpdateCheckResult& status() const { return status_; }
    const std::optional<update::UpdateOffer>& offer() const { return offer_; }
    bool check_in_flight() const { return check_in_flight_; }
    bool blocking() const { return blocking_; }
    const std::optional<std::string>& download_note() const { return download_note_; }

    // Tests: results come from the test's channel instead of a check's thread.
    void take_results_from(core::Receiver<update::UpdateCheckResult> results);

  private:
    void start_check();

    update::UpdateCheckResult status_ = update::UpToDate{};
    std::optional<update::UpdateOffer> offer_;
    bool check_in_flight_ = true;
    bool blocking_ = false;
    std::optional<std::string> download_note_;
    core::Receiver<update::UpdateCheckResult> results_;

    Check check_;
    OpenUrl open_url_;
    std::function<void()> wake_;
};

}  // namespace pelmora::app
