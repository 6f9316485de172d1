// What the application takes from the world outside: clocks, the process environment, where
// its files live, and the update check. The environment is read once, at start, by
// `from_process`; nothing else in the program calls getenv. Tests pass their own.
#pragma once

#include "devices/ble_messages.hpp"

#include "core/clock.hpp"
#include "intervals/intervals_api.hpp"
#include "intervals/secret_store.hpp"
#include "storage/config_dir.hpp"
#include "strava/strava_api.hpp"
#include "update/update_check.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

// The variables the program reads, as they were at start.
struct ProcessEnvironment {
    std::optional<std::string> xdg_config_home;  // XDG_CONFIG_HOME
    std::optional<std::string> home;             // HOME
    std::optional<std::string> path;             // PATH, for the platform tools
    std::string ble_backend = "bluez";           // TORVEL_BLE: "bluez", "sim" or "sim:<drops>"
    std::string sim_rider;  // TORVEL_SIM_RIDER: "fade@<seconds>" tires the simulated rider
    // TORVEL_PARTIAL_REDRAW: 1 redraws only what changed, 0 whole frames, unset chooses.
    std::optional<bool> partial_redraw;
    std::optional<std::string> update_url;         // TORVEL_UPDATE_URL: another release manifest
    std::optional<std::string> update_ca_file;     // TORVEL_UPDATE_CA_FILE: a CA trusted for it
    std::optional<std::string> intervals_url;      // TORVEL_INTERVALS_URL: another API base
    std::optional<std::string> intervals_ca_file;  // TORVEL_INTERVALS_CA_FILE: a CA trusted for it
    std::optional<std::string> strava_url;         // TORVEL_STRAVA_URL: another OAuth and API base
    std::optional<std::string> strava_ca_file;     // TORVEL_STRAVA_CA_FILE: a CA trusted for it
    // Whether a session bus is known (DBUS_SESSION_BUS_ADDRESS, or $XDG_RUNTIME_DIR/bus),
    // for the desktop's keyring.
    bool session_bus = false;

    // Reads the variables of this process.
    static ProcessEnvironment read();
};

// Where the companion server listens. Tests use loopback and a port of their own.
struct CompanionListen {
    std::string address = "0.0.0.0";
    std::uint16_t port = 9377;
    bool advertise = true;  // announce the service over DNS-SD
    // A new address is let in only once the rider allows it on the desktop.
    bool require_pairing = true;
};

struct AppEnvironment {
    core::MonotonicNow monotonic_now = core::system_monotonic_now();
    core::WallNow wall_now = core::system_wall_now();
    ProcessEnvironment process;
    // Where config.json, ride_history.json and the rider's workouts live.
    storage::ConfigLocation config_location;
    // Where workouts are looked for; the process's own folders by default.
    std::function<std::vector<std::filesystem::path>(const std::filesystem::path& config_dir)>
        workout_directories;
    // Where routes are looked for; the process's own folders by default.
    std::function<std::vector<std::filesystem::path>(const std::filesystem::path& config_dir)>
        route_directories;
    // Runs on a background thread; the result goes to the frame loop through a channel.
    std::function<update::UpdateCheckResult()> check_for_update;
    // Asks the rider's browser to open a download link; the error text, or nothing when it
    // was asked. Main thread; returns at once.
    std::function<std::optional<std::string>(const std::string& url)> open_download_url =
        [](const std::string&) -> std::optional<std::string> {
        return "Could not open download link (no browser here)";
    };
    // Whether Apple Health can be used; asked once at start (it may start a process).
    std::function<bool()> health_available = [] { return false; };
    // The companion's connection hint ("ws://192.168.1.20:9377"); asks the network
    // interfaces, so the application caches it.
    std::function<std::string()> connection_hint = [] { return std::string(); };
    // This machine's address on the local network for the companion page's link, empty
    // when no network is up; asks the network interfaces, so the application caches it.
    std::function<std::string()> lan_address = [] { return std::string(); };
    // Shows a folder in the desktop's file manager; nothing when it started, else why not.
    std::function<std::optional<std::string>(const std::filesystem::path&)> open_folder =
        [](const std::filesystem::path&) { return std::optional<std::string>(); };
    // Shows a file selected in the file manager (or at least its folder); the same answer.
    std::function<std::optional<std::string>(const std::filesystem::path&)> show_file =
        [](const std::filesystem::path&) { return std::optional<std::string>(); };
    // Opens a web page (http:// or https:// only, checked by the caller) in the browser.
    std::function<std::optional<std::string>(const std::string& url)> open_web_page =
        [](const std::string&) { return std::optional<std::string>("no browser here"); };
    // Starts a device manager on the named backend ("sim" for the simulated devices); the
    // error text when its thread could not be started. The rider may switch a run without
    // Bluetooth to the simulated devices.
    std::function<std::optional<std::string>(devices::CommandReceiver, devices::EventSender,
                                             std::string_view backend)>
        start_devices;
    CompanionListen companion;
    // intervals.icu: where its API is, and where the riders' keys are kept (asked once, at
    // start; memory unless the process opens the desktop's keyring).
    intervals::IntervalsSource intervals_source;
    std::function<std::unique_ptr<intervals::SecretStore>()> open_secret_store = [] {
        return std::unique_ptr<intervals::SecretStore>(
            std::make_unique<intervals::MemorySecretStore>());
    };

    // Strava: where it is, the application the build carries (if any), and where the riders'
    // tokens are kept (memory unless the process opens the desktop's keyring).
    strava::StravaSource strava_source;
    std::optional<strava::StravaApp> strava_app;
    std::function<std::unique_ptr<intervals::SecretStore>()> open_strava_secret_store = [] {
        return std::unique_ptr<intervals::SecretStore>(
            std::make_unique<intervals::MemorySecretStore>());
    };

    // The real process: system clocks, the rider's folders, the release server.
    static AppEnvironment from_process();
    // Defaults for a process that was handed this environment.
    static AppEnvironment from(ProcessEnvironment process);
};

}  // namespace pelmora::app
