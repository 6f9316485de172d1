// One ride from its start to its end: its kind, its clock and pauses, statistics, the
// per-second track, the live charts, distance and elevation, the target the trainer holds,
// the coach and the checkpoint bookkeeping.
//
// It reads the devices through one `Readings` value per tick and answers every operation with
// the commands the trainer must get; it never sends, saves or publishes by itself. Created
// whole at the start, handed over whole at the end (`finish`). Main thread.
#pragma once

#include "app/ride/erg_adjust.hpp"
#include "app/ride/finished_ride.hpp"
#include "app/ride/held_target.hpp"
#include "app/ride/readings.hpp"
#include "app/ride/ride_charts.hpp"
#include "app/ride/ride_clock.hpp"
#include "app/ride/session_kind.hpp"
#include "core/analysis/critical_power.hpp"
#include "core/local_date_time.hpp"
#include "core/ride_coach.hpp"
#include "core/ride_record.hpp"
#include "core/ride_track.hpp"
#include "core/route/speed_model.hpp"
#include "core/workout_step.hpp"
#include "devices/ble_messages.hpp"
#include "storage/ride_checkpoint.hpp"
#include "storage/rider_profile.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

// Rides shorter than this are not worth a history entry.
inline constexpr std::uint64_t kMinStoredRideSecs = 30;

using TrainerCommands = std::vector<devices::BleCommand>;

// Who paused or resumed. The ride screen stops the trainer; the phone's own pause leaves it
// running, as the phone expects.
enum class ControlSource { RideScreen, Phone };

struct RideStart {
    SessionKind kind;
    std::string title;
    std::string id;  // fixed at the start, so checkpoints and the stored record agree
    core::MonotonicClock::time_point now;
    core::WallClock::time_point wall_now;
    core::LocalDateTime local_now;
    std::uint16_t ftp = 0;
    TrainerAbility trainer;
    // The rider's CP and W′; without them the ride keeps no W′ balance.
    core::CpValues critical_power{};
};

// The ghost against the rider now: seconds ahead (negative: behind) and where along the lap
// the ghost is, none once it has gone past its last split.
struct GhostNow {
    double gap_secs = 0;
    std::optional<double> ghost_m;
};

class RideSession {
  public:
    explicit RideSession(RideStart start);

    // What the trainer gets at the start: Request Control, Start or Resume, and the first
    // target or grade when there is one.
    TrainerCommands opening_commands();

    // One frame of riding: riding time, the samples due (every quarter second of riding, and
    // one track sample per whole second), the workout's target. A workout that reaches its
    // end is `complete()` afterwards; nothing happens while paused but taking the readings.
    TrainerCommands tick(core::MonotonicClock::time_point now, const Readings& readings);
    // The coach's turn, right after the tick (also while paused).
    std::optional<core::CoachCue> coach_step(core::MonotonicClock::time_point now, double dt,
                                             core::WallClock::time_point wall_now,
                                             std::uint16_t max_hr_bpm);

    // Pause and resume from either source. The ride screen's buttons always command the
    // trainer (Stop; Start or Resume and the target); the phone's commands it only to undo
    // what a pause from the ride screen stopped. `changed` is false when the ride already was
    // in that state.
    struct Control {
        TrainerCommands commands;
        bool changed = false;
    };
    Control pause(core::MonotonicClock::time_point now, ControlSource source);
    Control resume(core::MonotonicClock::time_point now, ControlSource source);
    // Moves the workout's position to the end of the current segment (a pause ends with it);
    // in the last segment the workout is `complete()`. Riding time does not move: what was
    // skipped was not ridden. Nothing outside a workout.
    TrainerCommands skip_interval(core::MonotonicClock::time_point now);

    // Workout intensity in percent (50–150), scaling every target the trainer is asked to hold
    // from now on; the recorded targets are what was held. For the ride only; nothing outside
    // a workout or in a ramp test, whose steps are the test.
    TrainerCommands set_intensity(int percent);
    int intensity_pct() const { return intensity_pct_; }
    bool intensity_adjustable() const;

    // The free ride's control: a mode switch and steps of the current mode's value. Nothing
    // outside a free ride or while the trainer cannot be controlled.
    TrainerCommands set_free_ride_mode(FreeRideMode mode);
    TrainerCommands step_free_ride(int steps, bool big);
    // A route's trainer difficulty in percent (0–100): the grade sent from now on. Nothing
    // outside a route.
    TrainerCommands set_difficulty(int percent);
    // The trainer came, went, or told what it can hold: the target follows.
    TrainerCommands trainer_changed(const TrainerAbility& trainer);

    // Ends the ride at `now`: what is stored of it, or nothing when it is too short to keep.
    // Afterwards it only shows what it was: no target, no zone, no more ticks.
    std::optional<FinishedRide> finish(core::MonotonicClock::time_point now,
                                       const storage::RiderProfile& rider);
    bool ended() const { return ended_; }

    // --- Checkpoints (the crash-safety copy)
    storage::CheckpointHeader checkpoint_header() const;
    // What is new since the last checkpoint, when one is due by riding time.
    std::optional<storage::CheckpointBatch> checkpoint_if_due(const storage::RiderProfile& rider);
    // What is new since the last checkpoint, now.
    storage::CheckpointBatch checkpoint(const storage::RiderProfile& rider);

    // --- What the screens show
    const std::string& id() const { return id_; }
    const std::string& title() const { return stats_.title; }
    const SessionKind& kind() const { return kind_; }
    const core::Workout* workout() const;
    const FreeRide* free_ride() const { return std::get_if<FreeRide>(&kind_); }
    const RouteRide* route_ride() const { return std::get_if<RouteRide>(&kind_); }
    // On a route: the distance along it in the current lap, the lap (1 on), the speed the
    // rider's watts give, and the descent ridden (the climb is `elevation_m`).
    double route_position_m() const { return distance_m_ - lap_start_m_; }
    int route_lap() const { return lap_; }
    double route_speed_mps() const { return speed_model_ ? speed_model_->speed_mps() : 0.0; }
    float descent_m() const { return descent_m_; }
    // On a route with an earlier ride to race: the gap at the rider's place in the lap, after
    // the lap's riding time. None on a first ride, and past the ghost's last split.
    std::optional<GhostNow> route_ghost() const;
    // The grade last sent to the trainer, in percent (the road's × the difficulty).
    std::optional<float> sent_grade_percent() const;
    std::optional<std::uint8_t> target_hr_zone() const;
    bool paused() const { return clock_.paused(); }
    bool complete() const { return complete_; }
    // Whole seconds ridden.
    std::uint64_t elapsed_secs() const { return elapsed_secs_; }
    // Where the workout stands: the seconds ridden plus those skipped (riding time outside a
    // workout).
    std::uint64_t workout_position_secs() const { return elapsed_secs_ + skipped_secs_; }
    // The workout's segment under way, its time left and the next one; none outside a
    // workout or past its end.
    std::optional<core::WorkoutStep> workout_step() const;
    // The power the trainer is asked to hold now; none when nothing holds a target.
    std::optional<float> target_power_w() const;
    // The ride asked for more (or less) than the trainer can hold.
    bool target_limited() const { return target_ && target_->limited; }
    // The trainer is sent what makes the power meter read the target.
    bool power_match() const { return !ended_ && target_ && erg_.power_match(); }
    // The trainer is eased off for a rider whose cadence fell.
    bool easing_off() const { return !ended_ && target_ && erg_.easing(); }
    // What the trainer was last sent as its ERG target (power match and comfort included).
    std::optional<std::uint16_t> sent_target_w() const { return sent_target_w_; }
    float grade_percent() const { return ended_ ? 0.0f : grade_percent_; }
    float distance_m() const { return distance_m_; }
    float elevation_m() const { return elevation_m_; }
    const core::RideSessionStats& stats() const { return stats_; }
    const RideCharts& charts() const { return charts_; }
    const core::RideTrack& track() const { return track_; }
    const core::RideCoach& coach() const { return coach_; }
    // The W′ balance after the last riding second (a pause recovering it second by second),
    // and its share of W′ as shown (0 to 100 %); none without the rider's CP and W′.
    std::optional<float> w_prime_joules() const;
    std::optional<float> w_prime_percent() const;
    const TrainerAbility& trainer() const { return trainer_; }

  private:
    // The target (and grade) the ride asks for at the current riding second.
    void decide_target();
    // Sends what the trainer does not hold yet, unless a pause stopped it.
    void hold(TrainerCommands& out);
    void sample(core::MonotonicClock::duration at, double span_s);
    void record_second(core::MonotonicClock::duration at, core::MonotonicClock::time_point now);
    void follow_trainer_distance();
    // A quarter second along the route: speed from the power, distance, climb, laps and end.
    // `at_s` is the riding time at the step's end.
    void ride_route(const RouteRide& route, float power_w, double span_s, double at_s);
    // The first lap's 100-m marks crossed between two places, at times between the two.
    void note_splits(const core::Course& course, double from_m, double to_m, double from_s,
                     double to_s);
    // The grade the trainer gets on a route, hundredths of a percent, within its range.
    std::int16_t route_grade_hundredths(const RouteRide& route) const;
    // Whole seconds of the current pause not yet counted as recovery at 0 W.
    void rest_w_prime(core::MonotonicClock::time_point now);
    core::RideRecord record_now(const storage::RiderProfile& rider) const;

    std::string id_;
    SessionKind kind_;
    RideClock clock_;
    std::uint16_t ftp_ = 0;
    TrainerAbility trainer_;
    core::RideSessionStats stats_;
    core::RideTrack track_;
    RideCharts charts_;
    core::RideCoach coach_;
    Readings readings_;
    std::uint64_t elapsed_secs_ = 0;
    std::uint64_t skipped_secs_ = 0;  // the workout's seconds skipped, never ridden
    int intensity_pct_ = 100;
    bool complete_ = false;
    std::size_t next_text_ = 0;  // the workout's next message
    double failing_secs_ = 0;    // a ramp test failing (under 40 rpm, or half the step) so long
    bool ended_ = false;

    // Power match and comfort: what the trainer is sent beside the ride's target.
    ErgAdjust erg_;
    // What the ride asks the trainer to hold, and what was last sent of it. A pause from the
    // ride screen stops the trainer, which drops its target: nothing is sent until a resume.
    std::optional<HeldTarget> target_;
    float grade_percent_ = 0;
    std::optional<std::uint16_t> sent_target_w_;
    std::optional<std::int16_t> sent_grade_;
    bool trainer_stopped_ = false;

    // W′ balance, once per riding second and once per whole second of a pause.
    std::optional<core::CriticalPower> w_prime_model_;
    float w_prime_j_ = 0;
    std::uint64_t rested_secs_ = 0;  // of the current pause

    // Samples are due on riding time, never per drawn frame.
    core::MonotonicClock::duration next_sample_at_;
    // Distance counts from the trainer's running total at its first report in the ride,
    // added to what the ride had then (speed integrated before it).
    float distance_m_ = 0;
    float elevation_m_ = 0;
    float last_elevation_distance_m_ = 0;
    std::optional<float> trainer_origin_m_;
    float distance_base_m_ = 0;

    // On a route: the speed model, where the current lap began, the descent ridden, and when
    // the grade was last sent (riding time), since it goes at most once a second.
    std::optional<core::SpeedModel> speed_model_;
    double lap_start_m_ = 0;
    int lap_ = 1;
    float descent_m_ = 0;
    double route_elevation_at_m_ = 0;
    core::MonotonicClock::duration ridden_{};
    // The ride's own first-lap splits, the riding time of the last step along the route and
    // when the current lap began (riding seconds), for the ghost.
    std::vector<float> lap_splits_;
    double route_at_s_ = 0;
    double lap_started_s_ = 0;
    std::optional<core::MonotonicClock::duration> grade_sent_at_;

    // The pauses of the track: the open one starts here on the wall clock.
    std::optional<core::WallClock::time_point> track_pause_started_;
    std::size_t checkpointed_samples_ = 0;
    std::size_t checkpointed_pauses_ = 0;
    bool segment_starts_moved_ = false;  // by a skip, since the last checkpoint
    std::uint64_t next_checkpoint_secs_;
    // Riding seconds each device role was live, and gave the power.
    std::array<core::RideDevice, 4> devices_{};
};

}  // namespace pelmora::app
