#include "support/ride_script.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;
using namespace std::chrono_literals;

TEST(RideScreen, PauseTurnsIntoResumeAndEndRideRecords) {
    UiHarness h;
    h.app->go_to(Page::ride_setup);
    h.frame();
    ASSERT_TRUE(h.click("Start Free Ride"));
    h.take_commands();
    h.advance(10s);
    h.frame();
    ASSERT_TRUE(h.click("Pause"));
    EXPECT_TRUE(h.app->session_paused());
    EXPECT_TRUE(h.drawn("Resume"));
    EXPECT_FALSE(h.drawn("Pause"));
    ASSERT_TRUE(h.click("Resume"));
    EXPECT_FALSE(h.app->session_paused());
    for (int i = 0; i < 30; ++i) {
        h.advance(1s);
        h.send(devices::event::TrainerData{180, 88, 31, 0});
        h.frame();
    }
    ASSERT_GE(h.app->ride()->elapsed_secs(), 30u);
    ASSERT_TRUE(h.click("End Ride"));
    EXPECT_EQ(h.app->ui().page, Page::home);
    ASSERT_EQ(h.app->rides().size(), 1u);
    EXPECT_NE(read_file(h.home / "config" / "ride_history.json").find("FreeRide"),
              std::string::npos);
}

TEST(RideScreen, ATargetTheTrainerCannotHoldIsShownAsItsLimit) {
    // FTP 250 at 100 % on a trainer that holds at most 180 W.
    UiHarness h;
    set_up_rider(h, 250, {make_workout("Threshold", {{600, 1.0f, 1.0f}})});
    h.send(
        devices::event::RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Connected});
    h.send(devices::event::RoleConnected{core::DeviceRole::Trainer,
                                         "T:01",
                                         "Small Trainer",
                                         {true, devices::PowerRange{0, 180, 1}, std::nullopt}});
    h.frame();
    h.app->select_workout(0);
    h.app->start_workout_ride();
    h.advance(1s);
    h.frame();
    EXPECT_EQ(h.app->ride()->target_power_w(), 180.0f);
    EXPECT_TRUE(h.drawn("limited by trainer"));
    EXPECT_EQ(targets_in(h.take_commands()), std::vector<std::uint16_t>{180});

    // Within its range nothing is noted.
    h.app->end_workout_ride();
    set_up_rider(h, 150, {make_workout("Threshold", {{600, 1.0f, 1.0f}})});
    h.app->select_workout(0);
    h.app->start_workout_ride();
    h.advance(1s);
    h.frame();
    EXPECT_EQ(h.app->ride()->target_power_w(), 150.0f);
    EXPECT_FALSE(h.drawn("limited by trainer"));
}

TEST(RideScreen, IdleHintsAndTheHeartRateFallbacks) {
    UiHarness h;
    h.app->go_to(Page::riding);
    h.frame();
    EXPECT_TRUE(h.drawn("POWER (LAST 5 MIN)"));
    EXPECT_TRUE(h.drawn("Connect HR monitor"));
    EXPECT_TRUE(h.drawn("--"));
}

TEST(RideScreen, CadenceCardShowsPowerAgainstTheTarget) {
    UiHarness h;
    set_up_rider(h, 200, {make_workout("Steady", {{600, 1.0f, 1.0f}})});
    h.app->select_workout(0);
    connect_devices(h);
    h.frame();
    h.app->start_workout_ride();
    ride_for(h, 1s, 250ms, {devices::event::TrainerData{300, 90, 30, 0}, {}});
    EXPECT_TRUE(h.drawn("150%"));
    ride_for(h, 1s, 250ms, {devices::event::TrainerData{500, 95, 34, 0}, {}});
    EXPECT_TRUE(h.drawn("200%"));  // the card stops at twice the target
}

TEST(RideScreen, ASilentTrainerShowsNoPower) {
    // A last reading left on screen would look live: after 3 s without a notification the
    // power and cadence read "--".
    UiHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 2s, 250ms, {devices::event::TrainerData{215, 87, 30, 0}, {}});
    EXPECT_TRUE(h.drawn("215"));
    EXPECT_TRUE(h.drawn("87"));
    ride_for(h, 4s);
    EXPECT_FALSE(h.drawn("215"));
    EXPECT_FALSE(h.drawn("87"));
    EXPECT_FALSE(h.drawn("0"));
}

TEST(RideScreen, WPrimeBalanceFallsAboveCpAndTheCoachWarnsOnce) {
    // FTP 200 W and no CP or W′ of the rider's own: CP 200 W, W′ 20 000 J. A free ride's
    // opening target of 100 W is ridden for a minute, then 300 W spends 100 J a second.
    UiHarness h;
    set_up_rider(h, 200, {});
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 60s, 250ms,
             {devices::event::TrainerData{100.0f, 90.0f, 30.0f, 0.0f}, std::nullopt});
    EXPECT_TRUE(h.drawn("W\u2032 100 %"));
    // 150 s at 300 W leave 5 000 J: 25 %.
    ride_for(h, 150s, 250ms,
             {devices::event::TrainerData{300.0f, 90.0f, 30.0f, 0.0f}, std::nullopt});
    const auto percent = h.app->ride()->w_prime_percent();
    ASSERT_TRUE(percent);
    EXPECT_NEAR(*percent, 25.0f, 0.6f);
    // Under 20 % (4 000 J) from the 161st second: the coach says so once it may speak
    // (its other cues keep their spacing), and only once while W′ stays low.
    int warnings = 0;
    bool shown = false;
    for (int i = 0; i < 80 * 4; ++i) {
        h.send(devices::event::TrainerData{300.0f, 90.0f, 30.0f, 0.0f});
        h.advance(250ms);
        h.frame();
        const bool now_shown = h.drawn("W\u2032 nearly empty \u2014 ease off");
        if (now_shown && !shown) {
            ++warnings;
            EXPECT_LT(*h.app->ride()->w_prime_percent(), 20.0f);
        }
        shown = now_shown;
    }
    EXPECT_EQ(warnings, 1);
    // Beyond the model: 0 %, never below.
    EXPECT_FLOAT_EQ(*h.app->ride()->w_prime_percent(), 0.0f);
    EXPECT_LT(*h.app->ride()->w_prime_joules(), 0.0f);
    EXPECT_TRUE(h.drawn("W\u2032 0 %"));
}

}  // namespace
}  // namespace pelmora::testing
