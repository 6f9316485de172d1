// A device-manager clock that moves only when the test says so; waits end as it passes them.
// Test thread only (the one that polls the io_context).
#pragma once

#include "devices/manager_clock.hpp"

#include <memory>
#include <vector>

namespace pelmora::devices::testing {

class ManualClock : public ManagerClock {
  public:
    explicit ManualClock(asio::any_io_executor executor) : executor_(std::move(executor)) {}

    core::MonotonicClock::time_point now() const override { return now_; }

    Task<void> wait_until(core::MonotonicClock::time_point at) override {
        auto timer =
            std::make_shared<asio::steady_timer>(executor_, asio::steady_timer::time_point::max());
        waits_.push_back(timer);
        while (now_ < at) {
            timer->expires_at(asio::steady_timer::time_point::max());
            boost::system::error_code ignored;
            co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
    }

    // Moves the time on and wakes every wait to look at it.
    void advance(core::MonotonicClock::duration by) {
        now_ += by;
        std::erase_if(waits_, [](const auto& weak) { return weak.expired(); });
        for (auto& weak : waits_) {
            if (auto timer = weak.lock()) timer->cancel();
        }
    }

  private:
    asio::any_io_executor executor_;
    core::MonotonicClock::time_point now_{};
    std::vector<std::weak_ptr<asio::steady_timer>> waits_;
};

}  // namespace pelmora::devices::testing
