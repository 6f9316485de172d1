// The coach's turn in a frame: hands the ride's readings to the coach and offers the cue on
// screen to the companion. Main thread only; runs right after the ride tick.
#include "app/pelmora_app.hpp"

namespace pelmora::app {

void PelmoraApp::coach_step(core::MonotonicClock::time_point now, double dt) {
    const core::WallClock::time_point wall = env_.wall_now();
    core::CoachInput in;
    in.power_w = power_w;
    in.cadence_rpm = cadence_rpm;
    in.heart_rate_bpm = heart_rate_bpm;
    in.max_hr_bpm = config.active_profile().effective_max_hr_bpm(core::local_year_at(wall));
    in.elapsed_secs = elapsed_secs;
    in.paused = session_paused;
    in.target_power_w = target_power_w;
    in.target_hr_zone = target_hr_zone;
    in.now = now;
    in.dt = static_cast<float>(dt);
    in.wall_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
    offer_coach_cue(core::coach_step(coach, in));
}

}  // namespace pelmora::app
