#include "support/app_harness.hpp"

namespace pelmora::testing {

AppHarness::AppHarness() : AppHarness(Options{}) {}

AppHarness::AppHarness(const Options& options)
    : wall_now(std::chrono::sys_days(std::chrono::year(2026) / 6 / 15) + std::chrono::hours(9)),
      events(core::channel<devices::BleEvent>().first),
      commands(core::channel<devices::BleCommand>().second) {
    auto [cmd_tx, cmd_rx] = core::channel<devices::BleCommand>();
    auto [event_tx, event_rx] = core::channel<devices::BleEvent>();
    events = std::move(event_tx);
    commands = std::move(cmd_rx);

    app::AppEnvironment env;
    env.monotonic_now = [this] { return now; };
    env.wall_now = [this] { return wall_now; };
    env.check_for_update = [] { return update::UpdateCheckResult{update::UpToDate{}}; };
    env.open_download_url = [this](const std::string& url) -> std::optional<std::string> {
        opened_urls.push_back(url);
        return std::nullopt;
    };
    env.show_file = [this](const std::filesystem::path& file) -> std::optional<std::string> {
        shown_files.push_back(file);
        return std::nullopt;
    };
    env.config_location = storage::ConfigLocation::at(home / "config");
    env.workout_directories = [this](const std::filesystem::path& config_dir) {
        return std::vector<std::filesystem::path>{home / "workouts", config_dir / "workouts"};
    };
    // Routes only from the settings folder's `routes`: the shipped ones stay out of the tests.
    env.route_directories = [](const std::filesystem::path& config_dir) {
        return std::vector<std::filesystem::path>{config_dir / "routes"};
    };
    // The companion server, on by default, listens on loopback on a port of its own and lets
    // every client in (the pairing tests ask for pairing).
    env.companion = {"127.0.0.1", 0, false, false};
    if (options.environment) options.environment(env);
    if (options.before_app) options.before_app();
    app = std::make_unique<app::PelmoraApp>(std::move(env), std::move(cmd_tx), std::move(event_rx),
                                            viewport.waker());
    // There is no Health here: tests that care about the export switch it back on.
    app->set_health_sync_enabled(false);
}

void AppHarness::frame() {
    // The model's steps in the order the window's frame runs them, with nothing drawn.
    app->begin_frame(viewport);
    if (!app->update_blocks()) {
        app->take_events();
        app->run_companion_commands();
        app->advance_ride();
        app->publish_companion_state();
        app->end_frame();
    }
    viewport.close_next_frame = false;
}

void AppHarness::edit_rider(const std::function<void(storage::RiderProfile&)>& change) {
    storage::RiderProfile rider = app->config().active_profile();
    change(rider);
    app->edit_profile(std::move(rider));
}

void AppHarness::advance(std::chrono::milliseconds by) {
    now += by;
    wall_now += by;
}

void AppHarness::send(devices::BleEvent event) {
    events.send(std::move(event));
}

std::vector<devices::BleCommand> AppHarness::take_commands() {
    std::vector<devices::BleCommand> out;
    while (auto c = commands.try_recv()) out.push_back(std::move(*c));
    return out;
}

core::Sender<update::UpdateCheckResult> AppHarness::take_over_update_results() {
    auto [tx, rx] = core::channel<update::UpdateCheckResult>();
    app->for_tests().updates.take_results_from(std::move(rx));
    return tx;
}

}  // namespace pelmora::testing
