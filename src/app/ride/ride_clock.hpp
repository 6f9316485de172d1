// The ride's one clock: riding time on the monotonic clock with the pauses taken out, and the
// wall-clock stamps the ride file needs derived from it (so a clock change during the ride
// cannot make the file's seconds disagree with its riding time). Plain value; main thread.
#pragma once

#include "core/clock.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::app {

class RideClock {
  public:
    using time_point = core::MonotonicClock::time_point;
    using duration = core::MonotonicClock::duration;

    RideClock(time_point now, core::WallClock::time_point wall_now);

    // Riding time at `now`: frozen while paused, never negative.
    duration ridden(time_point now) const;
    // Whole seconds of riding time, rounded down.
    std::uint64_t elapsed_secs(time_point now) const;
    bool paused() const { return pause_started_.has_value(); }
    // How long the current pause has lasted at `now`; zero while riding.
    duration paused_for(time_point now) const;

    // Both return false (and change nothing) when the clock already is in that state.
    bool pause(time_point now);
    bool resume(time_point now);

    // The wall-clock instant of a monotonic one, counted from the ride's start.
    core::WallClock::time_point wall_at(time_point at) const;
    core::WallClock::time_point wall_started() const { return wall_started_; }

  private:
    time_point origin_;  // the ride's start
    core::WallClock::time_point wall_started_;
    duration paused_total_{};
    std::optional<time_point> pause_started_;
};

}  // namespace pelmora::app
