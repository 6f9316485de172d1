// The application model: the owner of each concern and the operations that tie them together.
// Each concern lives in a folder of its own and is read through a const accessor here: the
// riders and settings (`riders/`), the devices (`devices/`), the ride (`ride/`), the ride log
// (`history/`), the workout library and builder (`builder/`), the companion (`companion/`),
// uploads (`uploads/`) and the update check (`update/`). Pages read through those accessors
// and change state only through the operations below. It draws nothing and knows no GUI
// toolkit: `ui::draw_frame` calls its frame steps in order and draws between them, and tests
// drive it without a window.
//
// Main thread only. Other threads reach it through the channels it drains once per frame.
#pragma once

#include "app/app_environment.hpp"
#include "app/builder/workout_builder.hpp"
#include "app/builder/workout_library.hpp"
#include "app/companion/companion_link.hpp"
#include "app/devices/device_links.hpp"
#include "app/history/ride_log.hpp"
#include "app/page.hpp"
#include "app/ride/ride_control.hpp"
#include "app/ride/route_library.hpp"
#include "app/riders/riders.hpp"
#include "app/ui_state.hpp"
#include "app/update/update_link.hpp"
#include "app/uploads/intervals_link.hpp"
#include "app/uploads/strava_link.hpp"
#include "app/viewport.hpp"
#include "core/sound_cue.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

class PelmoraApp final {
  public:
    // Builds the application in its start-up order. `wake` is called from other threads
    // when a message arrives for the frame loop.
    PelmoraApp(AppEnvironment env, devices::CommandSender cmd_tx, devices::EventReceiver ble_events,
               std::function<void()> wake = {});

    // --- The frame's steps, in the order `ui::draw_frame` calls them
    // 1.-2. The close request (saved first) and the update check's results.
    void begin_frame(Viewport& viewport);
    // 3. After the update prompts: an update that must be taken ends the frame here (after
    // the About window).
    bool update_blocks() const { return updates_.required_pending(); }
    // 5. Device events, the figures rebuilt meanwhile, the uploads.
    void take_events();
    // 6. The phone's commands and their replies.
    void run_companion_commands();
    // 7.-9. Frame time, the ride tick and the coach.
    void advance_ride();
    // 10. The live state for the phone.
    void publish_companion_state();
    // 12. After the pages: profile edits are saved when the profile page was left.
    void end_frame();
    // The window is closing (or a stop signal arrived): a ride in progress ends as "End Ride"
    // would end it, and the configuration is saved.
    void on_exit();

    // --- What the pages read
    const UiState& ui() const { return ui_; }
    bool overlay_open(Overlay overlay) const;
    const Riders& riders() const { return riders_; }
    const storage::AppConfig& config() const { return riders_.config(); }
    const DeviceLinks& devices() const { return devices_; }
    const SensorView& sensors() const { return devices_.sensors(); }
    const RideLog& history() const { return log_; }
    const std::vector<core::RideRecord>& rides() const { return log_.rides(); }
    const RideAnalyses& analyses() const { return log_.analyses(); }
    const std::optional<RideDetail>& ride_detail() const { return log_.detail(); }
    const WorkoutLibrary& library() const { return library_; }
    const std::vector<storage::WorkoutEntry>& workouts() const { return library_.entries(); }
    // The picker's figures of entry `index` at the active rider's FTP.
    const core::DraftFigures& workout_figures(std::size_t index) const {
        return library_.figures(index, config().active_profile().ftp);
    }
    const WorkoutBuilder& builder() const { return builder_; }
    const IntervalsLink& intervals() const { return intervals_; }
    const StravaLink& strava() const { return strava_; }
    const UpdateLink& updates() const { return updates_; }
    const AppEnvironment& env() const { return env_; }
    const storage::ConfigLocation& config_location() const { return env_.config_location; }

    // --- Pages and overlays. Every page change goes through `go_to`.
    void go_to(Page page);
    void open_about();
    void close_about();
    void dismiss_update();
    void request_update_check();   // "Check for Updates"
    void open_update_download();   // "Download Update"
    void set_fullscreen(bool on);  // the top bar's button, F11, Escape
    void request_repaint_soon();   // keeps frames coming for an animation
    void show_status(std::string text);

    // --- Devices (settings page). Connecting remembers the device as the role's saved one
    // (tried again at launch) and saves.
    void connect_as(core::DeviceRole role, const devices::ScannedDevice& device);
    void disconnect_role(core::DeviceRole role);
    void start_scan();
    void stop_scan();
    // Switches this run to the simulated devices (a machine without Bluetooth); the rider's
    // saved devices are looked for among them.
    void use_simulated_devices();
    bool simulated_devices() const { return simulated_devices_; }
    void auto_reconnect_saved_devices();
    std::vector<std::string> reconnect_notices() const { return devices_.reconnect_notices(); }

    // --- Riders and profile
    void switch_rider(std::string_view profile_id);
    void add_rider();  // "Rider N", made active, saved
    // The profile page's fields: kept within the page's ranges, saved when the page is left
    // (or with "Save Profile").
    void edit_profile(storage::RiderProfile edited);
    // A first start's questions: the answers as typed, then kept (in the profile's ranges)
    // or skipped (the defaults stay).
    void edit_welcome(storage::RiderProfile typed);
    void finish_welcome();
    void skip_welcome();
    void save_profile();
    void remove_active_rider();  // never the last one

    // --- Settings
    void set_companion_enabled(bool enabled);  // applied at the next start
    void set_health_sync_enabled(bool enabled);
    // "Coach sound": the countdown into each workout step and a cue's chime (saved).
    void set_coach_sound(bool on);
    // The desktop's sound player; without one (tests, until set) the ride is silent.
    void use_sound(std::unique_ptr<core::SoundPlayer> player);
    // "Connect Apple Health" / "Enable Health Sync": the outcome goes to the status line.
    void connect_health();
    // "Import from Health": the status line says how it went.
    void import_profile_from_health();
    // Applies a health database's values to the active rider, saves and publishes. Nothing
    // changes when the update holds no value, or an impossible one (logged and shown).
    HealthUpdateOutcome apply_health_profile(const HealthProfile& update);
    // The same from the phone: saved with the next companion save (at most once a second).
    HealthUpdateOutcome apply_companion_profile(const HealthProfile& update);
    std::filesystem::path ride_files_folder() const;
    void open_ride_files_folder();
    // The open ride's file selected in the file manager; its folder when the file is gone.
    void show_ride_file();
    bool health_available() const { return health_available_; }
    void save_config();

    // --- Companion (Settings, the desktop's pairing prompt)
    // The companion's manual-connect address; looked up again at most every 5 s.
    const std::string& companion_connection_hint() { return companion_.connection_hint(); }
    bool companion_running() const { return companion_.running(); }
    // The companion page's link for the Settings QR code; none while the companion is off
    // or no network is up.
    std::optional<CompanionPageLink> companion_page_link();
    // "New Link": a new token (saved); the old link no longer pairs a phone.
    void new_companion_link();
    // The address waiting for the rider's answer, none when nobody waits.
    std::optional<std::string> companion_pairing_prompt() const;
    // Allow remembers the address (saved) and lets its connections in; Deny closes them;
    // Forget takes a remembered address back and closes its connections.
    void allow_companion(const std::string& address);
    void deny_companion(const std::string& address);
    void forget_companion(const std::string& address);
    // 0 before the companion listens or when it could not.
    std::uint16_t companion_port() const { return companion_.port(); }

    // --- intervals.icu (Settings' card for the active rider)
    void set_intervals_key_draft(std::string key);
    void connect_intervals();
    void disconnect_intervals();
    void set_intervals_auto_upload(bool on);
    // The ride detail's "Open on intervals.icu": the status line says why when it cannot.
    void open_on_intervals(const std::string& ride_id);

    // --- Strava (Settings' card for the active rider)
    void set_strava_client_id_draft(std::string text);
    void set_strava_client_secret_draft(std::string text);
    void connect_strava();
    void cancel_strava_connect();
    void disconnect_strava();
    void set_strava_auto_upload(bool on);
    // One line per service the ride was queued for ("Uploaded to Strava", "Waiting for
    // intervals.icu — offline").
    std::vector<std::string> upload_lines(const std::string& ride_id) const;
    // "View on Strava": the status line says why when it cannot.
    void open_on_strava(const std::string& ride_id);
    // The ride setup's planned list of the active rider (read again after each fetch and
    // each day); "Refresh" fetches it anew; picking one selects it like a library workout.
    const std::vector<PlannedWorkout>& planned_workouts();
    void refresh_planned();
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
    // Workout intensity up or down by `steps` percent (within 50–150 %).
    void change_intensity(int steps);
    // Stores the ride when it lasted 30 s or more, stops the trainer, goes home, and shows
    // the ride's summary (or that it was too short to keep).
    void end_workout_ride();
    // The ride bar's End Ride asks first: "End ride?", answered by `end_workout_ride` or
    // `keep_riding`.
    void ask_end_ride();
    void keep_riding();
    // The summary's "Open Ride" (the ride's page) and "Done".
    void open_summary_ride();
    void close_ride_summary();
    bool free_ride_control_shown() const;
    FreeRideLimits free_ride_limits() const;
    void set_free_ride_mode(FreeRideMode mode);
    void step_free_ride(int steps, bool big);
    // The ride in progress, or the last one until the next starts (its screen keeps it).
    const RideSession* ride() const { return ride_.session(); }
    bool session_active() const { return ride_.active(); }
    bool session_paused() const { return ride_.paused(); }
    // After a ramp test: its best minute and the FTP it gives, until the rider answers "Save
    // FTP" (saved and published like an edit) or "Keep {} W".
    const std::optional<RampResult>& ramp_result() const { return ride_.ramp_result(); }
    void save_ramp_ftp();
    void keep_ftp();

    // --- Routes (ride setup page): the list read off the main thread, Refresh, the
    // selection, the trainer difficulty (0–100 %, kept in config.json; mid-ride it goes to
    // the trainer at once) and "Ride Route" ("Select a route first" without one).
    const storage::RouteList& routes();
    bool routes_loading() const { return routes_.loading(); }
    void reload_routes();
    void select_route(std::optional<std::size_t> index);
    int route_difficulty_pct() const;
    void set_route_difficulty(int percent);
    void start_route_ride();

    // --- The ride log
    // A history card opens its ride (read back from its ride file); Back (or Esc) returns to
    // the history.
    void open_ride(const std::string& ride_id);
    void close_ride();
    // The active rider's progress, worked out again only when the rides, their figures or
    // the day change.
    const Progress& progress();
    // "Use {} W": the suggested FTP becomes the rider's, saved and published like an edit.
    void use_suggested_ftp();
    // "Use" beside the fitted CP and W′: they become the rider's, saved like an edit.
    void use_suggested_critical_power();

    // --- Workouts: the picker and the builder ("New Workout")
    void select_workout(std::optional<std::size_t> index);
    void reload_workouts();  // the picker's "Refresh"
    void open_workout_builder();
    // Opens a library workout in the builder: the rider's own to edit (saved over itself,
    // deletable), a shipped one as a copy ("Save as copy"). False, with the reason in the
    // status line, when the file cannot be opened there.
    bool open_workout_in_builder(std::size_t index);
    void close_workout_builder();
    // The page's edit of the draft's name, description and block fields.
    void edit_workout_draft(core::WorkoutDraft draft);
    void add_block(core::BlockKind kind);
    void remove_block(std::size_t index);
    void duplicate_block(std::size_t index);
    void move_block(std::size_t index, int by);  // -1 up, +1 down
    void save_workout_draft();
    // Removes the rider's own workout the draft was opened from and closes the builder.
    void delete_draft_workout();

    // Diagnostics for tests and logs: configuration writes and companion syncs since start,
    // the last ride file written.
    std::uint64_t config_saves() const { return riders_.saves(); }
    std::uint64_t companion_syncs() const { return companion_.syncs(); }
    const std::optional<std::filesystem::path>& last_ride_file() const { return log_.last_file(); }
    // What tests and benchmarks set up directly (a history of many rides, a library of their
    // own workouts, the update check's results); the pages never use it.
    struct TestSeams {
        Riders& riders;
        RideLog& history;
        WorkoutLibrary& library;
        UiState& ui;
        UpdateLink& updates;
    };
    TestSeams for_tests() { return {riders_, log_, library_, ui_, updates_}; }

  private:
    // --- The ride's edges (ride/ride_operations.cpp, ride/ride_checkpoints.cpp)
    void begin_ride(SessionKind kind, std::string title);
    // Ends the ride; the status line's text when something went wrong storing it.
    std::optional<std::string> finish_ride();
    // The summary of a ride just stored, with its figures.
    RideSummary summary_of(const core::RideRecord& record) const;
    // Stores a finished (or recovered) ride in the ride log, which announces it once stored.
    RideLog::Stored store_ride(FinishedRide ride);
    void recover_unfinished_ride();
    void offer_ramp_result(const std::string& ride_id);

    // --- Glue (companion/companion_glue.cpp, uploads)
    void start_companion();
    void publish_companion_sync();
    void announce_ride_added(const core::RideRecord& ride);
    void offer_coach_cue(const std::optional<core::CoachCue>& cue);
    // A ride sound, when the rider wants them and a player is there.
    void sound(core::SoundCue cue);
    // The player made ready for a ride that may sound, or let go.
    void ready_sound();
    void run_uploads();
    void profile_changed();  // saved and published like an edit

    AppEnvironment env_;
    std::function<void()> wake_;
    Viewport* viewport_ = nullptr;  // the window of the frame being drawn
    UiState ui_;
    Riders riders_;
    DeviceLinks devices_;
    bool simulated_devices_ = false;
    bool health_available_ = false;
    UpdateLink updates_;
    // One queue for every service, shared by their links.
    storage::UploadQueue upload_queue_;
    IntervalsLink intervals_;
    StravaLink strava_;
    WorkoutLibrary library_;
    RouteLibrary routes_;
    int route_km_logged_ = 0;  // whole kilometres of the route ride logged so far
    WorkoutBuilder builder_;
    RideLog log_;
    RideControl ride_;
    std::unique_ptr<core::SoundPlayer> sound_;
    CompanionLink companion_;
};

}  // namespace pelmora::app
