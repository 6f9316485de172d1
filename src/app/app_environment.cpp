/*
 * Reads the process's environment variables into a plain struct and builds from it the functions
 * and settings the application uses to reach the outside. `from` works on whatever struct it is
 * handed, so a caller can supply made-up values; `from_process` feeds it the real ones and then
 * replaces the two in-memory secret stores. The functions capture what they need by value, so
 * later changes to `process` do not reach them.
 */
#include "app/app_environment.hpp"

#include "devices/device_thread.hpp"

#include "app/desktop_launch.hpp"
#include "companion/net.hpp"
#include "health/platform.hpp"
#include "storage/routes/route_library.hpp"
#include "storage/workout_library.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace pelmora::app {
namespace {

// An unset variable gives nullopt, a set but empty one an engaged empty string; callers that treat
// both alike must check for it.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

ProcessEnvironment ProcessEnvironment::read() {
    ProcessEnvironment env;
    env.xdg_config_home = variable("XDG_CONFIG_HOME");
    env.home = variable("HOME");
    env.path = variable("PATH");
    // The struct's defaults survive only when the variable is unset: an empty TORVEL_BLE replaces
    // "bluez" with an empty name.
    if (auto ble = variable("TORVEL_BLE")) env.ble_backend = *ble;
    if (auto rider = variable("TORVEL_SIM_RIDER")) env.sim_rider = *rider;
    // Anything but "1" or "0", such as "yes", leaves the field unset, which is a third state and
    // not the same as "0".
    if (auto partial = variable("TORVEL_PARTIAL_REDRAW"); partial == "1" || partial == "0") {
        env.partial_redraw = *partial == "1";
    }
    env.update_url = variable("TORVEL_UPDATE_URL");
    env.update_ca_file = variable("TORVEL_UPDATE_CA_FILE");
    env.intervals_url = variable("TORVEL_INTERVALS_URL");
    env.intervals_ca_file = variable("TORVEL_INTERVALS_CA_FILE");
    env.strava_url = variable("TORVEL_STRAVA_URL");
    env.strava_ca_file = variable("TORVEL_STRAVA_CA_FILE");
    const auto bus = variable("DBUS_SESSION_BUS_ADDRESS");
    const auto runtime_dir = variable("XDG_RUNTIME_DIR");
    std::error_code ec;
    // An empty address counts as none. With XDG_RUNTIME_DIR=/run/user/1000 the test is for
    // /run/user/1000/bus, and `ec` turns a failed lookup into false instead of an exception.
    env.session_bus = (bus && !bus->empty()) ||
                      (runtime_dir && !runtime_dir->empty() &&
                       std::filesystem::exists(std::filesystem::path(*runtime_dir) / "bus", ec));
    return env;
}

AppEnvironment AppEnvironment::from(ProcessEnvironment process) {
    AppEnvironment env;
    env.process = std::move(process);
    storage::ConfigEnvironment folders{env.process.xdg_config_home, env.process.home, {}};
    // An empty HOME counts as unset; the password database is asked only then.
    if (!folders.home || folders.home->empty()) folders.passwd_home = storage::passwd_home();
    env.config_location = storage::ConfigLocation::from_environment(folders);
    env.workout_directories = [](const std::filesystem::path& config_dir) {
        return storage::workout_directories(config_dir);
    };
    env.route_directories = [](const std::filesystem::path& config_dir) {
        return storage::route_directories(config_dir);
    };
    // The source is worked out once, here, and owned by the closure, so the background thread
    // shares no data with the environment.
    env.check_for_update =
        [source = update::update_source(env.process.update_url, env.process.update_ca_file)] {
            return update::check_for_update(update::kCurrentVersion, source);
        };
    env.open_download_url = [path = env.process.path.value_or("")](const std::string& url) {
        return update::open_download_url(url, path);
    };
    env.health_available = [path = env.process.path.value_or("")] {
        return health::HealthKit(path).is_available();
    };
    env.connection_hint = [] { return companion::companion_connection_hint(); };
    env.lan_address = [] {
        // A machine with several addresses reports the first; the empty check must come before
        // `front()`.
        const auto addresses = companion::local_ipv4_addresses();
        return addresses.empty() ? std::string() : addresses.front();
    };
    // The simulated rider is fixed here, but the backend comes with each call, so a run begun on
    // "bluez" can later start "sim". Both channel ends are moved in, so every start needs a fresh
    // pair.
    env.start_devices = [rider = env.process.sim_rider](devices::CommandReceiver commands,
                                                        devices::EventSender events,
                                                        std::string_view backend) {
        return devices::spawn_device_manager(std::move(commands), std::move(events), backend,
                                             rider);
    };
    env.open_folder = [path = env.process.path.value_or("")](const std::filesystem::path& dir) {
        // An absolute path still names the same folder if the launched program runs in another
        // directory.
        return launch_detached("xdg-open", std::filesystem::absolute(dir).string(), path);
    };
    env.show_file = [path = env.process.path.value_or("")](const std::filesystem::path& file) {
        return show_file_in_folder(file, path);
    };
    env.open_web_page = [path = env.process.path.value_or("")](const std::string& url) {
        return launch_detached("xdg-open", url, path);
    };
    env.intervals_source =
        intervals::intervals_source(env.process.intervals_url, env.process.intervals_ca_file);
    env.strava_source = strava::strava_source(env.process.strava_url, env.process.strava_ca_file);
    // Both values must be non-empty; with just one, `strava_app` stays unset.
    if (std::string_view(TORVEL_STRAVA_CLIENT_ID).size() > 0 &&
        std::string_view(TORVEL_STRAVA_CLIENT_SECRET).size() > 0) {
        env.strava_app = strava::StravaApp{TORVEL_STRAVA_CLIENT_ID, TORVEL_STRAVA_CLIENT_SECRET};
    }
    return env;
}

AppEnvironment AppEnvironment::from_process() {
    AppEnvironment env = from(ProcessEnvironment::read());
    // Set here and not in `from`, so an environment built from a handed-in struct keeps its
    // secrets in memory.
    env.open_secret_store = [bus = env.process.session_bus] {
        return intervals::open_secret_store(bus);
    };
    env.open_strava_secret_store = [bus = env.process.session_bus] {
        return intervals::open_secret_store(bus, intervals::SecretKind::StravaAccount);
    };
    return env;
}

}  // namespace pelmora::app
