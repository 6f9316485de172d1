// The application model: everything the window shows and every operation the pages call.
// It draws nothing and knows no GUI toolkit: the interface reads it once per frame and calls
// its operations, and tests drive it without a window.
//
// Main thread only. Other threads reach it through the channels it drains once per frame.
#pragma once

#include "app/app_environment.hpp"
#include "app/companion_pairing.hpp"
#include "app/free_ride_control.hpp"
#include "app/health_profile_update.hpp"
#include "app/page.hpp"
#include "app/viewport.hpp"
#include "core/channel.hpp"
#include "core/clock.hpp"
#include "core/ride_coach.hpp"
#include "core/ride_record.hpp"
#include "core/ride_track.hpp"
#include "core/workout.hpp"
#include "devices/ble_messages.hpp"
#include "storage/config.hpp"
#include "storage/ride_history.hpp"
#include "storage/workout_library.hpp"
#include "update/update_check.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelmora::companion {
class CompanionBridge;
}

namespace pelmora::storage {
class CheckpointWriter;
}  // namespace pelmora::storage

namespace pelmora::app {

// Rides shorter than this are not worth a history entry.
inline constexpr std::uint64_t kMinStoredRideSecs = 30;

struct PlotPoint {
    double x = 0;
    double y = 0;
};

// What a frame draws, called by `frame` between the model's steps. An empty hook draws
// nothing, as in tests of the model.
struct FrameDrawing {
    std::function<void()> update_prompts;  // the required-update overlay, the offer window
    std::function<void()> about_window;
    std::function<void()> pages;  // the shell with the current page
};

class PelmoraApp final {
  public:
    // Builds the application in its start-up order. `wake` is called from other threads
    // when a message arrives for the frame loop.
    PelmoraApp(AppEnvironment env, devices::CommandSender cmd_tx, devices::EventReceiver ble_events,
               std::function<void()> wake = {});

    // One frame, in its fixed order: the close request, update results, update prompts (a
    // pending required update ends the frame there), the About window, device events,
    // companion commands, the ride tick and the coach, the companion's live state, the
    // pages, and the profile save when the profile page was left.
    void frame(Viewport& viewport, const FrameDrawing& draw = {});
    // The window is closing (or a stop signal arrived): a ride in progress ends as "End Ride"
    // would end it, and the configuration is saved.
    void on_exit();

    // Sends a command to the device manager; dropped when it is gone.
    void send_cmd(devices::BleCommand command);

    // --- Device operations (settings page)
    // Remembers the device as the role's saved device (so it is tried again at launch, even
    // before the connection is known to work), saves and connects.
    void connect_as_trainer(const devices::ScannedDevice& device);
    void connect_as_heart_rate(const devices::ScannedDevice& device);
    void disconnect_trainer();
    void disconnect_heart_rate();
    void start_scan();
    void stop_scan();

    // --- Rider operations (profile switcher)
    // Makes the rider with this profile id the active one and saves.
    void switch_rider(std::string_view profile_id);
    // Adds "Rider N", makes it active and saves.
    void add_rider();

    // --- Profile page (edits change `config.active_profile_mut()` in place)
    // "Save Profile": saves the configuration and publishes the riders.
    void save_profile();
    // "Remove Rider": removes the active rider (never the last one); another becomes active.
    void remove_active_rider();

    // --- Settings operations
    // The companion switch: saved now, applied at the next start.
    void set_companion_enabled(bool enabled);
    void set_health_sync_enabled(bool enabled);
    // "Connect Apple Health" and "Enable Health Sync": asks for access and turns the sync on
    // when it is granted; the outcome goes to the status line.
    void connect_health();
    // "Import from Health": asks for access, reads the rider's values from Health and applies
    // them to the active rider. Nothing on success, else the message.
    std::optional<std::string> import_profile_from_health();
    // Applies values from a health database to the active rider, saves and publishes; false
    // (and nothing changes) when the update holds no value.
    bool apply_health_profile(const HealthProfileUpdate& update);
    // The same from the phone: saved with the next companion save (at most once a second).
    bool apply_companion_profile(const HealthProfileUpdate& update);

    // --- Companion pairing (the desktop's prompt, Settings' "Paired phones")
    // The address waiting for the rider's answer, none when nobody waits.
    std::optional<std::string> companion_pairing_prompt() const;
    // Allow remembers the address (saved) and lets its connections in; Deny closes them;
    // Forget takes a remembered address back and closes its connections.
    void allow_companion(const std::string& address);
    void deny_companion(const std::string& address);
    void forget_companion(const std::string& address);
    // The folder of the ride files, and "Open Folder" on it (created first if need be).
    std::filesystem::path ride_files_folder() const;
    void open_ride_files_folder();
    // Whether the trainer's (or the strap's) readings are real this frame: its device is
    // connected and notified in the last 3 s. Otherwise its metrics read 0, the ride records
    // no sample of them, and the dashboard shows "--".
    bool trainer_reading_live() const { return trainer_live_; }
    // The lines the ride screen shows while a device is on its way back, one per role.
    std::vector<std::string> reconnect_notices() const;
    bool hr_reading_live() const { return hr_live_; }

    // Whether Apple Health can be used here (asked once, at start).
    bool health_available() const { return health_available_; }
    // The companion's manual-connect address; looked up again at most every 5 s.
    const std::string& companion_connection_hint();

    // Operations of the integration glue.
    void auto_reconnect_saved_devices();
    // Starts a check on a thread of its own unless one is running; its result arrives on a
    // fresh channel, so a late result of an older check is dropped.
    void request_update_check();
    // "Download Update": asks the browser to open the offer's link; `download_note` then says
    // "Opening download in your browser…" or why it could not.
    void open_update_download();
    void publish_companion_state();
    void publish_companion_sync();
    // Whether the companion link was started (the setting was on at start).
    bool companion_running() const { return companion_ != nullptr; }
    // The port the companion server listens on; 0 before it listens or when it could not.
    std::uint16_t companion_port() const;

    // Keeps frames coming for a moment (an animation on screen), without input.
    void request_repaint_soon();

    // Configuration saves go through here so that every moment that saves is one call.
    void save_config();

    // --- Ride operations (ride setup page, ride-control bar, companion commands)
    // Starts a ride without a target; clears the workout and zone choices.
    void start_free_ride();
    // Starts the workout chosen in the picker; "Select a workout first" when there is none.
    void start_workout_ride();
    // Starts a heart-rate-zone ride; zone 0 counts as 1 and above 5 as 5, the title keeps
    // the number as passed.
    void start_zone_ride(std::uint8_t zone);
    // Begins a session on the current workout and zone choices.
    void begin_ride_session(bool is_workout);
    // The ride-control bar's buttons: change the state when they apply and always command
    // the trainer (Stop / StartOrResume).
    void pause_ride();
    void resume_ride();
    void toggle_pause();
    // The companion's pause and resume: the same state change, no trainer command. True when
    // the state changed.
    bool companion_pause();
    bool companion_resume();
    // Jumps to the end of the current workout segment; in the last one the workout ends.
    void skip_interval();
    // Ends the session: stores the ride when it lasted 30 s or more, stops the trainer and
    // goes back to the welcome page.
    void end_workout_ride();

    // --- Free-ride control (the ride screen's ERG | GRADE card and its keys)
    // A free ride is running: neither a workout nor a heart-rate zone drives the trainer.
    bool free_ride_control_shown() const;
    // The trainer's ranges, or the defaults without them.
    FreeRideLimits free_ride_limits() const;
    // Switches between holding `erg_target_w` and riding `grade_setting_percent`, and tells
    // the trainer. Nothing outside a free ride or with a trainer that cannot be controlled.
    void set_free_ride_mode(FreeRideMode mode);
    // The − / + buttons and the Up / Down keys: `steps` steps (negative: down) of the current
    // mode, the big step when `big`.
    void step_free_ride(int steps, bool big);
    // Full screen on or off (the top bar's button, F11, Escape).
    void set_fullscreen(bool on);

    // --- Channels and handles
    devices::CommandSender cmd_tx;
    devices::EventReceiver ble_events;
    core::Receiver<update::UpdateCheckResult> update_rx;

    // --- Persistent data
    storage::AppConfig config;
    std::vector<storage::WorkoutEntry> workouts;
    std::vector<core::RideRecord> rides;  // newest first

    // --- Device state
    std::vector<devices::ScannedDevice> scanned_devices;
    std::unordered_map<std::string, std::size_t> scanned_index;
    bool scanning = false;
    bool bluetooth_ready = false;
    devices::ConnectionState trainer_state = devices::ConnectionState::Disconnected;
    devices::ConnectionState hr_state = devices::ConnectionState::Disconnected;
    bool trainer_connected = false;
    bool hr_connected = false;
    std::optional<std::string> status_message;
    // "Recovered an unfinished ride from …": kept on the home page (the devices connecting
    // at start replace the status line) until the rider opens the history or rides again.
    std::optional<std::string> recovered_ride_notice;
    std::optional<std::string> device_error;

    // --- Live metrics: 0 while the device is gone or silent (see `trainer_reading_live`)
    float power_w = 0;
    float cadence_rpm = 0;
    float speed_kmh = 0;
    float distance_m = 0;
    float elevation_m = 0;
    float grade_percent = 0;
    std::uint16_t heart_rate_bpm = 0;

    // --- Ride session
    Page page = Page::welcome;
    Page previous_page = Page::welcome;
    bool session_active = false;
    bool session_paused = false;
    bool workout_ride = false;
    std::optional<core::Workout> active_workout;
    std::optional<core::RideSessionStats> session_stats;
    std::optional<core::MonotonicClock::time_point> ride_started_at;
    std::optional<core::MonotonicClock::time_point> pause_started_at;
    core::MonotonicClock::duration paused_total{};
    std::uint64_t elapsed_secs = 0;
    std::optional<float> target_power_w;
    std::optional<std::uint16_t> last_sent_target_w;
    std::optional<std::uint8_t> target_hr_zone;
    float last_elevation_distance_m = 0;
    // The free ride's control: the mode, and the value of each mode as the card shows it.
    // `target_power_w` is the ERG target and `grade_percent` the grade of the mode in use.
    FreeRideMode free_ride_mode = FreeRideMode::Erg;
    std::uint16_t erg_target_w = 0;
    float grade_setting_percent = 0;
    // What the connected trainer reported: a trainer without a control point cannot be
    // controlled; a range absent means the defaults.
    bool trainer_controllable = true;
    std::optional<devices::PowerRange> trainer_power_range;
    std::optional<devices::InclinationRange> trainer_inclination_range;
    core::MonotonicClock::time_point last_frame_at;
    core::RideCoach coach;
    std::deque<PlotPoint> power_history;
    std::deque<PlotPoint> hr_history;
    std::deque<PlotPoint> speed_history;
    std::deque<PlotPoint> elevation_history;

    // --- Update state
    update::UpdateCheckResult update_status = update::UpToDate{};
    std::optional<update::UpdateOffer> update_offer;
    bool update_check_in_flight = true;
    bool update_blocking = false;
    bool update_dismissed = false;
    std::optional<std::string> download_note;

    // --- User interface
    bool fullscreen = false;
    bool about_open = false;
    std::optional<std::size_t> selected_workout;

    const AppEnvironment& env() const { return env_; }
    const storage::ConfigLocation& config_location() const { return env_.config_location; }
    // Reloads the workout library (the picker's "Refresh").
    void reload_workouts();
    // How often the configuration was written since start (a diagnostic for tests and logs).
    std::uint64_t config_saves() const { return config_saves_; }
    // The ride in progress (or the last one), second by second.
    const core::RideTrack& ride_track() const { return ride_track_; }
    // The last ride file written, for the log and tests.
    const std::optional<std::filesystem::path>& last_ride_file() const { return last_ride_file_; }
    // How often the riders and rides were published to the companion since start.
    std::uint64_t companion_syncs() const { return companion_syncs_; }

  private:
    // --- The model's steps of a frame
    // A required update is pending: the frame stops after the update prompts.
    bool required_update_pending() const;
    void drain_update_results();
    void drain_device_events();
    // Executes the companion's commands in arrival order and broadcasts their replies.
    void run_companion_commands();
    void start_companion();
    // Riding time, the ride tick and the coach.
    void advance_ride();
    // Profile edits are saved, and published, when the profile page is left.
    void save_after_leaving_profile();

    // --- Ride operations
    // Ends the session; returns the Health failure text to show instead of the usual one.
    std::optional<std::string> finish_ride();
    void ride_tick(core::MonotonicClock::time_point now, double dt);
    void coach_step(core::MonotonicClock::time_point now, double dt);
    void update_workout_target();
    // The free ride's first ERG target (half the FTP) at the start of a free ride.
    void begin_free_ride_control();
    // Puts the control's mode and value into the ride and sends it (Resume sends it while
    // paused).
    void apply_free_ride_control();
    void send_free_ride_grade();
    void note_trainer_capabilities(const devices::TrainerCapabilities& capabilities);
    // One sample of the ride's statistics and charts, at riding time `at`, standing for
    // `span_s` seconds of riding.
    void sample_ride(core::MonotonicClock::duration at, double span_s);
    // One sample of the ride file at whole riding second `at`; `ridden` is the riding time now.
    void record_second(core::MonotonicClock::duration at, core::MonotonicClock::duration ridden);
    // Ends an open pause of the ride file at the wall clock's now.
    void close_track_pause();
    // Writes the stored ride's activity file.
    void save_ride_file(const core::RideRecord& record);
    // The summary the ride would be stored as if it ended now.
    core::RideRecord ride_record_now(core::RideSessionStats stats) const;
    // --- Checkpoints of the ride in progress (the crash-safety copy)
    void begin_checkpoints();
    void checkpoint_if_due();
    void write_checkpoint();
    // At start: a ride that never ended is stored as far as its last checkpoint.
    void recover_unfinished_ride();
    // Zeroes the readings of a device that is gone or silent.
    void expire_stale_readings(core::MonotonicClock::time_point now);
    // Moves the ride's distance on to the trainer's running total.
    void follow_trainer_distance();
    // Filled in by the Health and companion links; nothing happens while they are absent.
    std::optional<std::string> export_ride_to_health(const core::RideRecord& ride);
    void announce_ride_saved(const core::RideRecord& ride);
    void offer_coach_cue(const std::optional<core::CoachCue>& cue);
    // Statistics, charts and distance are sampled on riding time, not per drawn frame: the
    // next sample is due at this much riding time.
    core::MonotonicClock::duration next_sample_at_{};
    // The ride's distance counts from the trainer's running total at its first report in the
    // ride (`trainer_origin_m_`), added to what the ride had then (`distance_base_m_`, speed
    // integrated before it, for trainers without a distance field). Absent until the trainer
    // reports a total.
    std::optional<float> trainer_total_m_;
    std::optional<float> trainer_origin_m_;
    float distance_base_m_ = 0;
    // When each device last notified, and whether its readings count this frame.
    std::optional<core::MonotonicClock::time_point> trainer_reading_at_;
    std::optional<core::MonotonicClock::time_point> hr_reading_at_;
    bool trainer_live_ = false;
    bool hr_live_ = false;
    core::RideTrack ride_track_;
    std::optional<std::chrono::system_clock::time_point> track_pause_started_;
    std::optional<std::filesystem::path> last_ride_file_;
    // The ride's id from its start, so its checkpoints and its stored record agree.
    std::string ride_id_;
    std::shared_ptr<storage::CheckpointWriter> checkpoints_;
    std::size_t checkpointed_samples_ = 0;
    std::size_t checkpointed_pauses_ = 0;
    std::uint64_t next_checkpoint_secs_ = 0;

    void handle_device_event(const devices::BleEvent& event);
    void start_update_thread();
    // A device connected: remember it as the role's saved device and save.
    void remember_trainer(const std::string& id, const std::string& name);
    void remember_heart_rate(const std::string& id, const std::string& name);

    AppEnvironment env_;
    std::function<void()> wake_;
    std::uint64_t config_saves_ = 0;
    std::uint64_t companion_syncs_ = 0;
    Viewport* viewport_ = nullptr;  // the window of the frame being drawn
    bool health_available_ = false;
    std::string connection_hint_;
    std::optional<core::MonotonicClock::time_point> connection_hint_at_;
    // Present only when the companion was enabled at start.
    std::shared_ptr<companion::CompanionBridge> companion_;
    CompanionPairing companion_pairing_;
    CompanionSaves companion_saves_;
};

}  // namespace pelmora::app
