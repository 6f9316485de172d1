// An update check for the environment that waits until the test lets it answer, and counts
// how often it was started. Shared with the check threads, which may outlive the test's
// application; `release_all` lets every waiting one finish.
#pragma once

#include "update/update_check.hpp"

#include <condition_variable>
#include <mutex>

namespace pelmora::testing {

class GatedUpdateCheck {
  public:
    update::UpdateCheckResult run() {
        std::unique_lock lock(mutex_);
        ++started_;
        cv_.wait(lock, [this] { return permits_ > 0; });
        --permits_;
        return next_;
    }
    // Lets one check answer `result`.
    void answer(update::UpdateCheckResult result) {
        std::lock_guard lock(mutex_);
        next_ = std::move(result);
        ++permits_;
        cv_.notify_all();
    }
    void release_all() {
        std::lock_guard lock(mutex_);
        permits_ = 1 << 20;
        cv_.notify_all();
    }
    int runs() {
        std::lock_guard lock(mutex_);
        return started_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int started_ = 0;
    int permits_ = 0;
    update::UpdateCheckResult next_ = update::UpToDate{};
};

}  // namespace pelmora::testing
