// The application model: everything the window shows and every operation the pages call.
// It draws nothing and knows no GUI toolkit: the interface reads it once per frame and calls
// its operations, and tests drive it without a window. The ride in progress is one
// `RideSession`; the devices are seen through `SensorView`.
//
// Main thread only. Other threads reach it through the channels it drains once per frame.
#pragma once

#include "app/app_environment.hpp"
#include "app/companion_link.hpp"
#include "app/companion_pairing.hpp"
#include "app/health_profile_update.hpp"
#include "app/intervals_link.hpp"
#include "app/progress.hpp"
#include "app/ride/ride_session.hpp"
#include "app/ride_analyses.hpp"
#include "app/ride_detail.hpp"
#include "app/sensor_view.hpp"
#include "app/ui_state.hpp"
#include "app/update_link.hpp"
#include "app/viewport.hpp"
#include "core/channel.hpp"
#include "core/workout_draft.hpp"
#include "storage/config.hpp"
#include "storage/workout_library.hpp"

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

    // --- Devices (settings page). Connecting remembers the device as the role's saved one
    // (tried again at launch) and saves.
    void connect_as_trainer(const devices::ScannedDevice& device);
    void connect_as_heart_rate(const devices::ScannedDevice& device);
    void connect_as_power_meter(const devices::ScannedDevice& device);
    void connect_as_cadence_sensor(const devices::ScannedDevice& device);
    // Any role, for pages that list the roles.
    void connect_as(devices::DeviceRole role, const devices::ScannedDevice& device);
    void disconnect_role(devices::DeviceRole role);
    void disconnect_trainer();
    void disconnect_heart_rate();
    void start_scan();
    void stop_scan();
    // Switches this run to the simulated devices (a machine without Bluetooth); the rider's
    // saved devices are looked for among them.
    void use_simulated_devices();
    bool simulated_devices() const { return simulated_devices_; }
    void auto_reconnect_saved_devices();
    // The lines the ride screen shows while a device is on its way back, one per role.
    std::vector<std::string> reconnect_notices() const;

    // --- Riders and profile (profile page; its fields edit `config.active_profile_mut()`)
    void switch_rider(std::string_view profile_id);
    void add_rider();  // "Rider N", made active, saved
    void save_profile();
    void remove_active_rider();  // never the last one

    // --- Settings
    void set_companion_enabled(bool enabled);  // applied at the next start
    void set_health_sync_enabled(bool enabled);
    // "Connect Apple Health" / "Enable Health Sync": the outcome goes to the status line.
    void connect_health();
    // "Import from Health": nothing on success, else the message.
    std::optional<std::string> import_profile_from_health();
    // Applies a health database's values to the active rider, saves and publishes. Nothing
    // changes when the update holds no value, or an impossible one (logged and shown).
    HealthUpdateOutcome apply_health_profile(const HealthProfileUpdate& update);
    // The same from the phone: saved with the next companion save (at most once a second).
    HealthUpdateOutcome apply_companion_profile(const HealthProfileUpdate& update);
    std::filesystem::path ride_files_folder() const;
    void open_ride_files_folder();
    // The open ride's file selected in the file manager; its folder when the file is gone.
    void show_ride_file();
    bool health_available() const { return health_available_; }
    // The companion's manual-connect address; looked up again at most every 5 s.
    const std::string& companion_connection_hint();
    bool companion_running() const { return companion_ != nullptr; }
    // The companion page's link for the Settings QR code; none while the companion is off
    // or no network is up. The machine's address is looked up again at most every 5 s.
    std::optional<CompanionPageLink> companion_page_link();
    // "New Link": a new token (saved); the old link no longer pairs a phone.
    void new_companion_link();
    // --- Companion pairing (the desktop's prompt, Settings' "Paired phones")
    // The address waiting for the rider's answer, none when nobody waits.
    std::optional<std::string> companion_pairing_prompt() const;
    // Allow remembers the address (saved) and lets its connections in; Deny closes them;
    // Forget takes a remembered address back and closes its connections.
    void allow_companion(const std::string& address);
    void deny_companion(const std::string& address);
    void forget_companion(const std::string& address);
    // 0 before the companion listens or when it could not.
    std::uint16_t companion_port() const;
    void save_config();
    // --- intervals.icu (Settings' card for the active rider; the key typed is
    // `intervals().key_draft`)
    IntervalsLink& intervals() { return *intervals_; }
    const IntervalsLink& intervals() const { return *intervals_; }
    void connect_intervals();
    void disconnect_intervals();
    void set_intervals_auto_upload(bool on);
    // The ride detail's "Open on intervals.icu": the status line says why when it cannot.
    void open_on_intervals(const std::string& ride_id);
    // The ride setup's planned list: picking one selects it like a library workout.
    void select_planned(std::size_t index);

    // --- The ride (ride setup page, ride-control bar, free-ride card, companion)
    void start_free_ride();
    // "Select a workout first" when none is chosen.
    void start_workout_ride();
    // Zone 0 counts as 1 and above 5 as 5; the title keeps the number as passed.
    void start_zone_ride(std::uint8_t zone);
    // The ride-control bar: always command the trainer.
    void pause_ride();
    void resume_ride();
    void toggle_pause();
    // The phone's: true when the state changed. A phone's resume restarts a trainer that the
    // ride-control bar's pause stopped.
    bool companion_pause();
    bool companion_resume();
    // Jumps to the end of the current workout segment; in the last one the workout ends.
    void skip_interval();
    // Stores the ride when it lasted 30 s or more, stops the trainer, goes home.
    void end_workout_ride();
    bool free_ride_control_shown() const;
    FreeRideLimits free_ride_limits() const;
    void set_free_ride_mode(FreeRideMode mode);
    void step_free_ride(int steps, bool big);

    // The ride in progress, or the last one until the next starts (its screen keeps it).
    const RideSession* ride() const { return ride_ ? &*ride_ : nullptr; }
    bool session_active() const { return ride_ && !ride_->ended(); }
    bool session_paused() const { return session_active() && ride_->paused(); }

    // --- The interface's state and its operations
    const UiState& ui() const { return ui_; }
    void go_to(Page page);
    void open_about();
    void close_about();
    void select_workout(std::optional<std::size_t> index);
    void dismiss_update();
    void set_fullscreen(bool on);  // the top bar's button, F11, Escape
    void request_repaint_soon();   // keeps frames coming for an animation

    // --- Channels and links
    devices::CommandSender cmd_tx;
    devices::EventReceiver ble_events;
    UpdateLink updates;

    // --- Persistent data
    storage::AppConfig config;
    std::vector<storage::WorkoutEntry> workouts;
    std::vector<core::RideRecord> rides;  // newest first
    // The stored rides' figures (training stress, power curves), by ride id.
    const RideAnalyses& analyses() const { return *analyses_; }
    // A history card opens its ride (read back from its ride file); Back (or Esc) returns to
    // the history.
    void open_ride(const std::string& ride_id);
    void close_ride();
    const std::optional<RideDetail>& ride_detail() const { return ride_detail_; }
    // The active rider's progress (weeks, training load, power curves, the FTP the rides
    // suggest), worked out again only when the rides, their figures or the day change.
    const Progress& progress();
    // "Use {} W": the suggested FTP becomes the rider's, saved and published like an edit.
    void use_suggested_ftp();
    // The workout builder ("New Workout"): a draft whose block fields the page edits in place,
    // the block operations, and "Save", which writes it into the settings folder's workouts,
    // reloads the library, selects it and returns to the ride setup.
    void open_workout_builder();
    // Opens a library workout in the builder: the rider's own to edit (saved over itself,
    // deletable), a shipped one as a copy ("Save as copy"). False, with the reason in the
    // status line, when the file cannot be opened there.
    bool open_workout_in_builder(std::size_t index);
    void close_workout_builder();
    core::WorkoutDraft* workout_draft() { return draft_ ? &*draft_ : nullptr; }
    // The draft copies a shipped workout; saving makes a new file of the rider's own.
    bool workout_draft_is_copy() const { return draft_is_copy_; }
    // Removes the rider's own workout the draft was opened from and closes the builder.
    void delete_draft_workout();
    void add_block(core::BlockKind kind);
    void remove_block(std::size_t index);
    void duplicate_block(std::size_t index);
    void move_block(std::size_t index, int by);  // -1 up, +1 down
    void save_workout_draft();
    // After a ramp test: its best minute and the FTP it gives, until the rider answers "Save
    // FTP" (saved and published like an edit) or "Keep {} W".
    struct RampResult {
        float best_minute_w = 0;
        std::uint16_t ftp = 0;
        std::uint16_t current_ftp = 0;
    };
    const std::optional<RampResult>& ramp_result() const { return ramp_result_; }
    void save_ramp_ftp();
    void keep_ftp();

    // --- Devices and status lines
    SensorView sensors;
    std::vector<devices::ScannedDevice> scanned_devices;
    std::unordered_map<std::string, std::size_t> scanned_index;
    bool scanning = false;
    bool bluetooth_ready = false;
    std::optional<std::string> status_message;
    std::optional<std::string> device_error;
    // "Recovered an unfinished ride from …": kept on the home page (the devices connecting
    // at start replace the status line) until the rider opens the history or rides again.
    std::optional<std::string> recovered_ride_notice;

    const AppEnvironment& env() const { return env_; }
    const storage::ConfigLocation& config_location() const { return env_.config_location; }
    void reload_workouts();  // the picker's "Refresh"
    // Diagnostics for tests and logs: configuration writes and companion syncs since start,
    // the last ride file written.
    std::uint64_t config_saves() const { return config_saves_; }
    std::uint64_t companion_syncs() const { return companion_syncs_; }
    const std::optional<std::filesystem::path>& last_ride_file() const { return last_ride_file_; }

  private:
    void send_cmd(devices::BleCommand command);
    void send_all(std::vector<devices::BleCommand> commands);
    // --- The model's steps of a frame
    void drain_device_events();
    void handle_device_event(const devices::BleEvent& event);
    void run_companion_commands();
    void advance_ride();
    void save_after_leaving_profile();
    void run_intervals();

    // --- The ride's edges
    void begin_ride(SessionKind kind, std::string title);
    // Ends the ride; the status line's text when something went wrong storing it.
    std::optional<std::string> finish_ride();
    // Puts a finished (or recovered) ride into the history and its ride file (unless that is
    // on disk already). The reason when either failed: the caller keeps the checkpoint then.
    std::optional<std::string> store_ride(FinishedRide ride, bool file_on_disk = false);
    void recover_unfinished_ride();
    // Checks a health database's values and applies them to the active rider (nothing saved).
    HealthUpdateOutcome take_health_values(const HealthProfileUpdate& update);
    // A ramp test just stored: its result waits for the rider's answer.
    void offer_ramp_result(const std::string& ride_id);
    // The FTP and maximum heart rate a ride of this rider is analysed with.
    RideAnalyses::RiderFigures rider_figures(const std::string& profile_id) const;
    void write_checkpoint(storage::CheckpointBatch batch);

    // --- Start-up and glue
    void start_companion();
    void publish_companion_state();
    void publish_companion_sync();
    void announce_ride_saved(const core::RideRecord& ride);
    void offer_coach_cue(const std::optional<core::CoachCue>& cue);
    std::optional<std::string> export_ride_to_health(const core::RideRecord& ride);
    void remember_trainer(const std::string& id, const std::string& name);
    void remember_heart_rate(const std::string& id, const std::string& name);
    void remember_power_meter(const std::string& id, const std::string& name);
    void remember_cadence_sensor(const std::string& id, const std::string& name);

    AppEnvironment env_;
    std::function<void()> wake_;
    bool simulated_devices_ = false;
    UiState ui_;
    std::optional<Page> shown_page_;  // the page last drawn, for the log
    std::optional<RideSession> ride_;
    std::optional<RideAnalyses> analyses_;
    std::optional<RideDetail> ride_detail_;
    std::optional<IntervalsLink> intervals_;
    std::optional<Progress> progress_;
    std::optional<RampResult> ramp_result_;
    std::optional<core::WorkoutDraft> draft_;
    bool draft_is_copy_ = false;
    std::string progress_key_;  // what `progress_` was worked out from
    core::MonotonicClock::time_point last_frame_at_;
    std::shared_ptr<storage::CheckpointWriter> checkpoints_;
    std::optional<std::filesystem::path> last_ride_file_;
    std::uint64_t config_saves_ = 0;
    std::uint64_t companion_syncs_ = 0;
    Viewport* viewport_ = nullptr;  // the window of the frame being drawn
    bool health_available_ = false;
    std::string connection_hint_;
    std::optional<core::MonotonicClock::time_point> connection_hint_at_;
    std::string lan_address_;
    std::optional<core::MonotonicClock::time_point> lan_address_at_;
    // Present only when the companion was enabled at start.
    std::shared_ptr<companion::CompanionBridge> companion_;
    CompanionPairing companion_pairing_;
    CompanionSaves companion_saves_;
};

}  // namespace pelmora::app
