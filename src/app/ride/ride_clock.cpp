/*
 * Derives riding time from the start, the total of finished pauses and the start of an open one.
 * Nothing ticks: each query works from the instant it is given.
 */
#include "app/ride/ride_clock.hpp"

#include <algorithm>

namespace pelmora::app {

RideClock::RideClock(time_point now, core::WallClock::time_point wall_now)
    : origin_(now), wall_started_(wall_now) {}

RideClock::duration RideClock::ridden(time_point now) const {
    // An open pause stands in for now, as its length joins the total only on resume. Started at 0
    // s, paused from 60 to 90 s, the ride has 70 s at 100 s.
    const time_point until = pause_started_.value_or(now);
    return std::max(duration::zero(), until - origin_ - paused_total_);
}

std::uint64_t RideClock::elapsed_secs(time_point now) const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(ridden(now)).count());
}

bool RideClock::pause(time_point now) {
    if (pause_started_) return false;
    pause_started_ = now;
    return true;
}

bool RideClock::resume(time_point now) {
    if (!pause_started_) return false;
    paused_total_ += std::max(duration::zero(), now - *pause_started_);
    pause_started_.reset();
    return true;
}

core::WallClock::time_point RideClock::wall_at(time_point at) const {
    return wall_started_ + std::chrono::duration_cast<core::WallClock::duration>(at - origin_);
}

RideClock::duration RideClock::paused_for(time_point now) const {
    if (!pause_started_) return duration::zero();
    return std::max(duration::zero(), now - *pause_started_);
}

}  // namespace pelmora::app
