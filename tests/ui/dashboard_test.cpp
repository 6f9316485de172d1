#include "support/ride_script.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"
#include "ui/free_ride_card.hpp"

#include <fmt/format.h>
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
    // End Ride asks first; Esc keeps riding.
    ASSERT_TRUE(h.click("End Ride"));
    h.frame();
    EXPECT_TRUE(h.drawn("End ride?"));
    h.press_key(kKeyEscape);
    h.frame();
    EXPECT_TRUE(h.app->session_active());
    EXPECT_FALSE(h.drawn("End ride?"));
    ASSERT_TRUE(h.click("End Ride"));
    h.frame();
    ASSERT_TRUE(h.click("End ride"));
    EXPECT_EQ(h.app->ui().page, Page::home);
    ASSERT_EQ(h.app->rides().size(), 1u);
    EXPECT_NE(read_file(h.home / "config" / "ride_history.json").find("FreeRide"),
              std::string::npos);
    // The summary: the ride's figures as stored, and its page one click away.
    h.frame();
    const core::RideRecord& r = h.app->rides().back();
    const auto& summary = h.app->ui().ride_summary;
    ASSERT_TRUE(summary && summary->normalized_power_w);
    EXPECT_EQ(summary->duration_secs, r.duration_secs);
    EXPECT_TRUE(h.drawn(fmt::format("Average power {} W  \u00b7  Normalized power {:.0f} W",
                                    r.avg_power_w, *summary->normalized_power_w)));
    ASSERT_TRUE(h.click("Open Ride"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::ride_detail);
    EXPECT_FALSE(h.drawn("Open Ride"));
}

TEST(RideScreen, ARideTooShortToKeepSaysSo) {
    UiHarness h;
    h.app->go_to(Page::ride_setup);
    h.frame();
    ASSERT_TRUE(h.click("Start Free Ride"));
    h.advance(10s);
    h.frame();
    ASSERT_TRUE(h.click("End Ride"));
    h.frame();
    h.press_key(kKeyEnter);
    EXPECT_FALSE(h.app->session_active());
    h.frame();
    EXPECT_TRUE(h.drawn("Rides under 30 s are not kept"));
    EXPECT_FALSE(h.drawn("Open Ride"));
    EXPECT_TRUE(h.app->rides().empty());
    ASSERT_TRUE(h.click("Done"));
    h.frame();
    EXPECT_FALSE(h.drawn("Rides under 30 s are not kept"));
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

// A workout tells where the rider stands, and the ride bar skips and changes its intensity.
TEST(RideScreen, AWorkoutShowsItsStepsAndTheRideBarSkipsAndScales) {
    UiHarness h;
    set_up_rider(h, 200, {make_workout("Steps", {{60, 1.0f, 1.0f}, {120, 0.5f, 0.5f}})});
    h.send(
        devices::event::RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Connected});
    h.send(devices::event::RoleConnected{
        core::DeviceRole::Trainer, "T:01", "Trainer", {true, std::nullopt, std::nullopt}});
    h.frame();
    h.app->select_workout(0);
    h.app->start_workout_ride();
    for (int i = 0; i < 10; ++i) {
        h.advance(1s);
        h.frame();
    }
    h.frame();
    EXPECT_TRUE(h.drawn("Riding 0:00:10"));
    EXPECT_TRUE(h.drawn("Steady  0:50 left"));
    EXPECT_TRUE(h.drawn("Next: Steady \u00b7 100 W \u00b7 2:00"));
    EXPECT_TRUE(h.drawn("Intensity 100 %"));
    EXPECT_TRUE(h.drawn("/ 200"));  // the target at the power's side
    h.take_commands();

    // Three steps up by the button, one down by the key: 102 % of 200 W.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.click("+##intensity"));
    h.press_key(ui::kKeyMinus);
    h.frame();
    EXPECT_TRUE(h.drawn("Intensity 102 %"));
    EXPECT_EQ(targets_in(h.take_commands()), (std::vector<std::uint16_t>{202, 204, 206, 204}));
    EXPECT_TRUE(h.drawn("Next: Steady \u00b7 102 W \u00b7 2:00"));

    // Skip: the next block at 102 %, riding time where it was.
    ASSERT_TRUE(h.click("Skip Interval"));
    h.frame();
    EXPECT_EQ(targets_in(h.take_commands()), (std::vector<std::uint16_t>{102}));
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 10u);
    EXPECT_TRUE(h.drawn("Steady  2:00 left"));
    EXPECT_TRUE(h.drawn("Last interval"));

    // Paused: said plainly. N skips the last block too, which completes the workout.
    ASSERT_TRUE(h.click("Pause"));
    h.frame();
    EXPECT_TRUE(h.drawn("PAUSED"));
    h.press_key(ui::kKeyN);
    EXPECT_FALSE(h.app->session_active());  // the last block skipped: the workout is complete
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
