#include "support/app_harness.hpp"

namespace pelmora::testing {
namespace {

struct Channels {
    devices::CommandSender cmd_tx;
    devices::CommandReceiver cmd_rx;
    devices::EventSender event_tx;
    devices::EventReceiver event_rx;
};

Channels make_channels() {
    auto [cmd_tx, cmd_rx] = core::channel<devices::BleCommand>();
    auto [event_tx, event_rx] = core::channel<devices::BleEvent>();
    return {std::move(cmd_tx), std::move(cmd_rx), std::move(event_tx), std::move(event_rx)};
}

}  // namespace

AppHarness::AppHarness()
    : wall_now(std::chrono::sys_days(std::chrono::year(2026) / 6 / 15) + std::chrono::hours(9)),
      events(core::channel<devices::BleEvent>().first),
      commands(core::channel<devices::BleCommand>().second) {
    Channels c = make_channels();
    events = std::move(c.event_tx);
    commands = std::move(c.cmd_rx);

    app::AppEnvironment env;
    env.monotonic_now = [this] { return now; };
    env.wall_now = [this] { return wall_now; };
    env.check_for_update = [] { return update::UpdateCheckResult{update::UpToDate{}}; };
    env.config_location = storage::ConfigLocation::at(home / "config");
    env.workout_directories = [this](const std::filesystem::path& config_dir) {
        return std::vector<std::filesystem::path>{home / "workouts", config_dir / "workouts"};
    };
    ui.frame([] {});  // a context with a built atlas, as the window runner has
    app = std::make_unique<app::PelmoraApp>(std::move(env), std::move(c.cmd_tx),
                                            std::move(c.event_rx), ui.viewport.waker());
    // There is no Health here: tests that care about the export switch it back on.
    app->config.health_sync_enabled = false;
}

void AppHarness::frame() {
    ui.frame([this] { app->update(ui.viewport); });
}

bool AppHarness::click(std::string_view label) {
    return ui.click(label, [this] { app->update(ui.viewport); });
}

void AppHarness::advance(std::chrono::milliseconds by) { now += by; }

void AppHarness::send(devices::BleEvent event) { events.send(std::move(event)); }

std::vector<devices::BleCommand> AppHarness::take_commands() {
    std::vector<devices::BleCommand> out;
    while (auto c = commands.try_recv()) out.push_back(std::move(*c));
    return out;
}

}  // namespace pelmora::testing
