// The free ride's control card on the ride screen and the ride screen's keys, driven like a
// rider would: clicks, keys, and a text field elsewhere that has the keyboard.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include "ui/free_ride_card.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::FreeRideMode;
using app::Page;
using devices::BleCommand;
namespace cmd = devices::command;

// Each test gets its own harness and so a fresh app. The setup is a plain method and not SetUp(),
// because the workout test needs another kind of ride and the last test has to describe its
// trainer before the ride starts.
class FreeRideCard : public ::testing::Test {
  protected:
    // The order matters: the rider's FTP and the trainer must be in place before the ride starts,
    // and a frame must be drawn before the button can be clicked. An ASSERT that fails in here
    // leaves only this method, not the test that called it.
    void start() {
        // The watt figures in the tests below all count from the 100 W that this FTP leads to, so
        // another FTP would shift every one of them.
        h.edit_rider([&](storage::RiderProfile& r) { r.ftp = 200; });  // 100 W first
        h.send(devices::event::RoleStatus{core::DeviceRole::Trainer,
                                          devices::ConnectionState::Connected});
        h.app->go_to(Page::ride_setup);
        h.frame();
        ASSERT_TRUE(h.click("Start Free Ride"));
        // Drops what starting the ride sent, so that the next take_commands() holds only what the
        // test itself caused.
        h.take_commands();
    }

    UiHarness h;
};

TEST_F(FreeRideCard, ShownInAFreeRideWithItsButtonsAndKeyHint) {
    start();
    EXPECT_TRUE(h.drawn("ERG"));
    EXPECT_TRUE(h.drawn("GRADE"));
    EXPECT_TRUE(h.drawn("\u2013"));
    EXPECT_TRUE(h.drawn("+"));
    EXPECT_TRUE(h.drawn(ui::kRideKeysHint));
    EXPECT_FALSE(h.drawn("Free Ride"));  // the card takes the hint's place

    // One click is 5 W: 100 to 105, then back over 100 to 95. Each step sends its own target, so
    // the list holds the 100 in the middle as well.
    ASSERT_TRUE(h.click("+"));
    EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, 105);
    ASSERT_TRUE(h.click("\u2013"));
    ASSERT_TRUE(h.click("\u2013"));
    EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, 95);
    EXPECT_EQ(targets_in(h.take_commands()), (std::vector<std::uint16_t>{105, 100, 95}));

    // The change of mode sends a grade of 0 at once, before any step. The click on + then sends
    // 50, which fits a step of half a percent counted in hundredths.
    ASSERT_TRUE(h.click("GRADE"));
    EXPECT_EQ(h.app->ride()->free_ride()->mode, FreeRideMode::Grade);
    ASSERT_TRUE(h.click("+"));
    EXPECT_EQ(h.take_commands(), (std::vector<BleCommand>{cmd::SetGrade{0}, cmd::SetGrade{50}}));
}

TEST_F(FreeRideCard, NotShownInAWorkoutOrZoneRide) {
    set_up_rider(h, 200, {make_workout("Steady", {{600, 0.8f, 0.8f}})});
    h.app->select_workout(0);
    h.app->start_workout_ride();
    h.frame();
    EXPECT_FALSE(h.drawn("GRADE"));
    // The workout has to end before the zone ride begins, so that the second check sees the zone
    // ride's screen and not the workout's.
    h.app->end_workout_ride();
    h.app->start_zone_ride(2);
    h.frame();
    EXPECT_FALSE(h.drawn("GRADE"));
    // The keys change nothing there either.
    h.take_commands();
    // With the earlier commands taken away, any power target found now could only come from this
    // key.
    h.press_key(kKeyUp);
    EXPECT_TRUE(targets_in(h.take_commands()).empty());
}

TEST_F(FreeRideCard, UpAndDownStepWithShiftForTheBigStep) {
    start();
    struct Press {
        int key;
        bool shift;
        std::uint16_t watts;
    };
    // The presses build on each other, so their order counts: 100 + 5 = 105, + 25 = 130, - 5 =
    // 125, - 25 = 100.
    for (const Press p : {Press{kKeyUp, false, 105}, Press{kKeyUp, true, 130},
                          Press{kKeyDown, false, 125}, Press{kKeyDown, true, 100}}) {
        h.press_key(p.key, p.shift);
        EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, p.watts);
    }
    // In this mode a plain step is 0.5 % and a step with Shift 2 %: 0 + 2 + 0.5 = 2.5, then 2.5 -
    // 0.5 = 2.0.
    ASSERT_TRUE(h.click("GRADE"));
    h.press_key(kKeyUp, true);
    h.press_key(kKeyUp);
    EXPECT_FLOAT_EQ(h.app->ride()->free_ride()->grade_percent, 2.5f);
    h.press_key(kKeyDown);
    EXPECT_FLOAT_EQ(h.app->ride()->free_ride()->grade_percent, 2.0f);
}

TEST_F(FreeRideCard, SpacePausesAndResumesLikeTheRideBar) {
    start();
    h.press_key(kKeySpace);
    EXPECT_TRUE(h.app->session_paused());
    EXPECT_TRUE(h.drawn("Resume"));
    h.press_key(kKeySpace);
    EXPECT_FALSE(h.app->session_paused());
    // Pausing sends a stop. Resuming sends the start first and then the 100 W target again, and
    // the comparison holds for the order as well as the content.
    EXPECT_EQ(h.take_commands(), (std::vector<BleCommand>{cmd::Stop{}, cmd::StartOrResume{},
                                                          cmd::SetTargetPower{100}}));
}

TEST_F(FreeRideCard, SpaceInATextFieldDoesNotPauseTheRide) {
    start();
    h.app->go_to(Page::profile);
    h.frame();
    // The click gives the field the keyboard, which is the state the next two presses depend on.
    ASSERT_TRUE(h.click("Name field"));
    h.press_key(kKeySpace);
    EXPECT_FALSE(h.app->session_paused());
    // Back on the ride screen while the field still has the keyboard: not yet either.
    h.app->go_to(Page::riding);
    // No frame is drawn between go_to() and this press, so the field has not yet had the chance to
    // let go of the keyboard.
    h.press_key(kKeySpace);
    EXPECT_FALSE(h.app->session_paused());
    // Once nothing takes the keys, Space is the ride's again.
    h.press_key(kKeySpace);
    EXPECT_TRUE(h.app->session_paused());
}

TEST_F(FreeRideCard, F11TogglesFullScreenAndEscapeLeavesIt) {
    start();
    h.press_key(kKeyF11);
    EXPECT_TRUE(h.app->ui().fullscreen);
    h.press_key(kKeyF11);
    EXPECT_FALSE(h.app->ui().fullscreen);
    h.press_key(kKeyF11);
    h.press_key(kKeyEscape);
    EXPECT_FALSE(h.app->ui().fullscreen);
    // The viewport logs every request in order: F11 on, F11 off, F11 on, Escape off.
    EXPECT_EQ(h.viewport.fullscreen_requests, (std::vector<bool>{true, false, true, false}));
    // Escape in a window that is not full screen asks nothing of it.
    h.press_key(kKeyEscape);
    EXPECT_EQ(h.viewport.fullscreen_requests.size(), 4u);
}

TEST_F(FreeRideCard, ATrainerThatCannotBeControlledDisablesTheCard) {
    h.send(
        devices::event::RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Connected});
    // Sent before start(), so the ride begins with a trainer already known to take no control, and
    // start() throws away whatever these events caused.
    h.send(devices::event::RoleConnected{
        core::DeviceRole::Trainer, "CP:01", "Power Meter", {false, std::nullopt, std::nullopt}});
    start();
    EXPECT_TRUE(h.drawn("This trainer cannot be controlled"));
    // The results of the clicks are ignored on purpose, as a disabled button need not accept one.
    // What counts is that the mode stays Erg and no command goes out.
    h.click("+");
    h.press_key(kKeyUp);
    h.click("GRADE");
    EXPECT_EQ(h.app->ride()->free_ride()->mode, FreeRideMode::Erg);
    EXPECT_TRUE(h.take_commands().empty());
}

}  // namespace
}  // namespace pelmora::testing
