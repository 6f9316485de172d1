/*
 * Two clocks behind one interface: one sleeps on a timer set to the deadline itself, the other can
 * only read a supplied function and so has to keep asking it. Either wait suspends just the
 * calling coroutine.
 */
#include "devices/manager_clock.hpp"

namespace pelmora::devices {

namespace {

class SteadyManagerClock : public ManagerClock {
  public:
    core::MonotonicClock::time_point now() const override { return core::MonotonicClock::now(); }

    Task<void> wait_until(core::MonotonicClock::time_point at) override {
        asio::steady_timer timer(co_await asio::this_coro::executor, at);
        // A timer error lands here instead of being thrown into the waiting coroutine.
        boost::system::error_code ignored;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
};

class PolledManagerClock : public ManagerClock {
  public:
    explicit PolledManagerClock(core::MonotonicNow now) : now_(std::move(now)) {}

    core::MonotonicClock::time_point now() const override { return now_(); }

    Task<void> wait_until(core::MonotonicClock::time_point at) override {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        // The supplied time may stand still or jump, so real timers only pace the checks; a
        // deadline already reached skips the loop.
        while (now_() < at) {
            timer.expires_after(std::chrono::milliseconds(50));
            boost::system::error_code ignored;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
    }

  private:
    core::MonotonicNow now_;
};

}  // namespace

ManagerClockPtr polled_manager_clock(core::MonotonicNow now) {
    return std::make_shared<PolledManagerClock>(std::move(now));
}

ManagerClockPtr steady_manager_clock() {
    return std::make_shared<SteadyManagerClock>();
}

}  // namespace pelmora::devices
