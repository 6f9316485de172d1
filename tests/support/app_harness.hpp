// A whole application on the headless interface: the device channels' far ends, a clock the
// test moves, and an update check that never leaves the process.
#pragma once

#include "app/pelmora_app.hpp"
#include "support/headless_ui.hpp"
#include "support/temp_dir.hpp"

#include <memory>
#include <vector>

namespace pelmora::testing {

class AppHarness {
public:
    AppHarness();

    // Runs one frame of the application.
    void frame();
    // Whether the last frame drew an item with this label.
    bool drawn(std::string_view label) const { return ui.probe().find(label).has_value(); }
    // Clicks the item with this label (drawn in the previous frame); false when absent.
    bool click(std::string_view label);
    // Moves the test clock.
    void advance(std::chrono::milliseconds by);
    // Sends an event from the device side.
    void send(devices::BleEvent event);
    // Commands the application sent since the last call.
    std::vector<devices::BleCommand> take_commands();

    HeadlessUi ui;
    TempDir home;
    app::MonotonicClock::time_point now{std::chrono::hours(1000)};
    app::WallClock::time_point wall_now;
    devices::EventSender events;
    devices::CommandReceiver commands;
    std::unique_ptr<app::PelmoraApp> app;
};

}  // namespace pelmora::testing
