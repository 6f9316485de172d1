// The device manager's sense of time: the moment now, and waiting for a later one. The
// reconnect schedule and the pauses between attempts run on it, so tests move it by hand.
// Device thread only.
#pragma once

#include "core/clock.hpp"
#include "devices/central/asio.hpp"

#include <memory>

namespace pelmora::devices {

class ManagerClock {
  public:
    virtual ~ManagerClock() = default;
    virtual core::MonotonicClock::time_point now() const = 0;
    // Returns once `now()` has reached `at` (at once when it already has).
    virtual Task<void> wait_until(core::MonotonicClock::time_point at) = 0;
};

using ManagerClockPtr = std::shared_ptr<ManagerClock>;

// The steady clock, waiting on timers of the device thread's io_context.
ManagerClockPtr steady_manager_clock();
// A clock known only by its time: a wait looks at it again every 50 ms of real time.
ManagerClockPtr polled_manager_clock(core::MonotonicNow now);

}  // namespace pelmora::devices
