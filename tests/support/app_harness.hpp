// A whole application model without a window: the device channels' far ends, a clock the
// test moves, a recording viewport, and an update check that never leaves the process.
#pragma once

#include "app/pelmora_app.hpp"
#include "support/fake_viewport.hpp"
#include "support/temp_dir.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace pelmora::testing {

class AppHarness {
  public:
    struct Options {
        // Changes the test environment before the model is built.
        std::function<void(app::AppEnvironment&)> environment;
        // Runs just before the model is built (a GUI context that has to exist first).
        std::function<void()> before_app;
    };

    AppHarness();
    explicit AppHarness(const Options& options);
    virtual ~AppHarness() = default;

    // Runs one frame of the application (the interface's, for a UiHarness).
    virtual void frame();
    // Changes the active rider as the profile page would (saved when the page is left).
    void edit_rider(const std::function<void(storage::RiderProfile&)>& change);
    // Moves the test clock.
    void advance(std::chrono::milliseconds by);
    // Sends an event from the device side.
    void send(devices::BleEvent event);
    // Commands the application sent since the last call.
    std::vector<devices::BleCommand> take_commands();
    // Puts update results on a channel the test holds instead of the background check's.
    core::Sender<update::UpdateCheckResult> take_over_update_results();

    // The links "Download Update" asked the browser to open (it always can, unless a test
    // puts another opener in the environment).
    std::vector<std::string> opened_urls;
    std::vector<std::filesystem::path> shown_files;  // asked to show in the file manager
    FakeViewport viewport;
    TempDir home;
    core::MonotonicClock::time_point now{std::chrono::hours(1000)};
    core::WallClock::time_point wall_now;
    devices::EventSender events;
    devices::CommandReceiver commands;
    std::unique_ptr<app::PelmoraApp> app;
};

}  // namespace pelmora::testing
