// Process start: the environment, logging, the device manager's thread, then the window.
#include "app/app_environment.hpp"
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"
#include "core/process.hpp"
#include "devices/device_thread.hpp"
#include "sound/pulse_player.hpp"
#include "ui/frame.hpp"
#include "ui/premultiplied.hpp"
#include "ui/theme.hpp"
#include "window/blend_modes.hpp"
#include "window/stop_signals.hpp"
#include "window/window_runner.hpp"

#include <cstdio>
#include <memory>

namespace {

using namespace pelmora;

// The model in the window: each frame is drawn by the interface.
class TorvelWindow final : public window::WindowApp {
  public:
    explicit TorvelWindow(std::unique_ptr<app::PelmoraApp> app) : app_(std::move(app)) {}
    void update(app::Viewport& viewport) override { ui::draw_frame(*app_, viewport); }
    void on_exit() override { app_->on_exit(); }

  private:
    std::unique_ptr<app::PelmoraApp> app_;
};

std::optional<std::string> run() {
    app::AppEnvironment env = app::AppEnvironment::from_process();
    if (auto error = logging::install()) return error;

    auto [cmd_tx, cmd_rx] = core::channel<devices::BleCommand>();
    auto [event_tx, event_rx] = core::channel<devices::BleEvent>();
    if (auto error =
            devices::spawn_device_manager(std::move(cmd_rx), std::move(event_tx),
                                          env.process.ble_backend, env.process.sim_rider)) {
        return "failed to spawn the device manager thread: " + *error;
    }

    const window::WindowOptions options{.title = "Torvel",
                                        .width = 1440,
                                        .height = 900,
                                        .min_width = 1024,
                                        .min_height = 700,
                                        .partial_redraw = env.process.partial_redraw};
    return window::run_native(
        "Torvel", options, [&](app::Viewport& viewport) -> std::unique_ptr<window::WindowApp> {
            // Theme and fonts come first: the model's start-up order begins with them.
            ui::setup_theme();
            ui::set_additive_blend_callback(window::additive_blend);
            auto model = std::make_unique<app::PelmoraApp>(std::move(env), std::move(cmd_tx),
                                                           std::move(event_rx), viewport.waker());
            model->use_sound(std::make_unique<sound::PulsePlayer>());
            return std::make_unique<TorvelWindow>(std::move(model));
        });
}

}  // namespace

int main() {
    // Before any thread starts, so that none of them takes a stop signal.
    window::block_stop_signals();
    // A desktop session's soft limit (1024) is far below what the system allows us.
    core::raise_descriptor_limit();
    if (auto error = run()) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    return 0;
}
