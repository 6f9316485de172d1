// The rider's progress from the history and the rides' figures: weekly bars, training load,
// the power curves of two 90-day stretches and the FTP the rides suggest.
#include "app/history/progress.hpp"

#include <gtest/gtest.h>

namespace pelmora::app {
namespace {

using namespace std::chrono;

struct Book {
    std::vector<core::RideRecord> rides;
    storage::RideAnalyses analyses;

    // A ride at 18:00 local (+01:00) on `day`, of `minutes` with this stress and 20-min power.
    void add(sys_days day, int minutes, float stress, float best_20min, std::string who = "me") {
        core::RideRecord r;
        r.id = "ride-" + std::to_string(rides.size());
        r.profile_id = std::move(who);
        r.started_at = core::LocalDateTime{day + 17h, 3600};
        r.duration_secs = static_cast<std::uint64_t>(minutes) * 60;
        rides.push_back(r);
        core::RideAnalysis a;
        a.ride_id = r.id;
        a.metrics.training_stress = stress;
        a.power_curve = {{60, best_20min + 60}, {1200, best_20min}};
        analyses.emplace(r.id, a);
    }
};

TEST(Progress, WeeksLoadCurvesAndTheFtpOnPaper) {
    const sys_days today = year(2026) / December / 16;  // a Wednesday
    Book b;
    b.add(today, 60, 70, 250);              // this week
    b.add(today - days(1), 90, 80, 270);    // Tuesday, this week
    b.add(today - days(9), 45, 40, 240);    // the week before
    b.add(today - days(100), 60, 60, 300);  // the 90 days before the last 90
    b.add(today - days(2), 60, 90, 400, "someone else");
    const Progress p = progress_of(b.rides, b.analyses, "me", 250, {250, 20000}, today);

    ASSERT_EQ(p.weeks.size(), 12u);
    EXPECT_EQ(p.weeks.back().monday, sys_days(year(2026) / December / 14));
    EXPECT_FLOAT_EQ(p.weeks.back().hours, 2.5f);
    EXPECT_FLOAT_EQ(p.weeks.back().stress, 150.0f);
    EXPECT_FLOAT_EQ(p.weeks[10].hours, 0.75f);
    EXPECT_FLOAT_EQ(p.weeks[10].stress, 40.0f);

    ASSERT_EQ(p.load.size(), 90u);
    EXPECT_EQ(p.load.back().day, today);
    EXPECT_FLOAT_EQ(p.load.back().stress, 70.0f);
    // The ride 100 days ago still weighs in the fitness of the window's first day.
    EXPECT_GT(p.load.front().fitness, 0.0f);

    EXPECT_EQ(p.curve_last_90, (std::vector<core::CurvePoint>{{60, 330}, {1200, 270}}));
    EXPECT_EQ(p.curve_prior_90, (std::vector<core::CurvePoint>{{60, 360}, {1200, 300}}));
    // Best 20 min of the last 42 days: 270 W yesterday; 95 % is 256.5 → 257 W, 2.8 % from 250.
    EXPECT_FALSE(p.ftp);
    const Progress lower = progress_of(b.rides, b.analyses, "me", 240, {240, 20000}, today);
    ASSERT_TRUE(lower.ftp);
    EXPECT_EQ(lower.ftp->ftp, 257);
    EXPECT_EQ(lower.ftp->on, today - days(1));
}

TEST(Progress, CriticalPowerFromTheLastNinetyDays) {
    const sys_days today = year(2026) / December / 16;
    Book b;
    b.add(today - days(3), 60, 50, 300);
    b.add(today - days(120), 60, 50, 300);
    // The 3-minute effort of one ride and the 10-minute effort of another make the best
    // curve: 180 s at 440 W and 600 s at 361⅓ W give CP 327.62 W and W′ 20 228.6 J. A
    // better 3 minutes from before the 90 days counts for nothing.
    b.analyses[b.rides[0].id].power_curve = {{180, 440.0f}, {600, 300.0f}};
    b.analyses[b.rides[1].id].power_curve = {{180, 500.0f}, {600, 361.0f + 1.0f / 3.0f}};
    b.add(today - days(10), 60, 50, 300);
    b.analyses[b.rides[2].id].power_curve = {{600, 361.0f + 1.0f / 3.0f}};

    const Progress p = progress_of(b.rides, b.analyses, "me", 250, {250, 20000}, today);
    ASSERT_TRUE(p.critical_power);
    EXPECT_NEAR(p.critical_power->cp_watts, 327.62f, 0.01f);
    EXPECT_NEAR(p.critical_power->w_prime_joules, 20228.6f, 0.1f);
    ASSERT_TRUE(p.cp_suggestion);
    EXPECT_EQ(*p.cp_suggestion, (core::CpValues{328, 20200}));
    // Taken, it is no longer offered; the fit stays for the curve.
    const Progress taken = progress_of(b.rides, b.analyses, "me", 250, {328, 20200}, today);
    EXPECT_FALSE(taken.cp_suggestion);
    EXPECT_TRUE(taken.critical_power);

    // 120 s at 320 W and 1200 s at 300 W: CP = 321 600 / 1080 = 297.8 W, W′ = 2 666.7 J, less
    // than any rider's W′: drawn, not offered.
    Book steady;
    steady.add(today - days(3), 60, 50, 300);
    steady.analyses[steady.rides[0].id].power_curve = {{120, 320.0f}, {1200, 300.0f}};
    const Progress flat =
        progress_of(steady.rides, steady.analyses, "me", 250, {250, 20000}, today);
    ASSERT_TRUE(flat.critical_power);
    EXPECT_NEAR(flat.critical_power->w_prime_joules, 2666.7f, 0.1f);
    EXPECT_FALSE(flat.cp_suggestion);
}

TEST(Progress, ARideAtNightCountsOnItsLocalDay) {
    core::RideRecord r;
    r.started_at = core::LocalDateTime{sys_days(year(2026) / June / 1) + 23h, 2 * 3600};
    EXPECT_EQ(local_day_of(r), sys_days(year(2026) / June / 2));
}

}  // namespace
}  // namespace pelmora::app
