/*
 * Starts logging, then the device manager's thread, then the window, tying manager and application
 * together by one channel for commands and one for events. A failure before the window returns its
 * text at once.
 */
#include "app/run.hpp"

#include "app/logging.hpp"
#include "app/pelmora_app.hpp"
#include "devices/ble_manager.hpp"

namespace pelmora::app {

std::optional<std::string> run() {
    if (auto error = logging::install()) return error;

    auto [cmd_tx, cmd_rx] = core::channel<devices::BleCommand>();
    auto [event_tx, event_rx] = core::channel<devices::BleEvent>();
    if (auto error = devices::BleManager::spawn(std::move(cmd_rx), std::move(event_tx))) {
        return "failed to spawn the device manager thread: " + *error;
    }

    WindowOptions options{.title = "Torvel", .width = 1440, .height = 900, .min_width = 1024,
                          .min_height = 700};
    return run_native("Torvel", options,
                      [&cmd_tx, &event_rx](Viewport& viewport) -> std::unique_ptr<WindowApp> {
                          // The channel ends are captured by reference and moved out here, so this
                          // factory can build only one working application.
                          return std::make_unique<PelmoraApp>(AppEnvironment::from_process(),
                                                              std::move(cmd_tx),
                                                              std::move(event_rx), viewport.waker());
                      });
}

}  // namespace pelmora::app
