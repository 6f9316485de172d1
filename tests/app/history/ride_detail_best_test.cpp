// The ride page's best efforts: this ride against the rider's best of the 90 days before it.
#include "app/history/ride_detail.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pelmora::app {
namespace {

using namespace std::chrono;

// A history and its figures built side by side, joined by ride id.
struct Efforts {
    std::vector<core::RideRecord> rides;
    storage::RideAnalyses analyses;

    // The id comes from the number of rides so far, so it is unique as long as rides are only
    // added. The start is 17:00 UTC, 18:00 local. The returned reference lasts only until the next
    // add, which may move the vector's elements.
    core::RideRecord& add(sys_days day, std::string who, std::vector<core::CurvePoint> curve) {
        core::RideRecord r;
        r.id = "ride-" + std::to_string(rides.size());
        r.profile_id = std::move(who);
        r.started_at = core::LocalDateTime{day + 17h, 3600};
        core::RideAnalysis a;
        a.ride_id = r.id;
        a.power_curve = std::move(curve);
        analyses.emplace(r.id, a);
        rides.push_back(r);
        return rides.back();
    }
};

TEST(RideDetailBest, EachDurationComparesWithTheBestOfTheNinetyDaysBeforeAndItsDay) {
    const sys_days day = year(2026) / December / 16;
    Efforts e;
    e.add(day - days(10), "me", {{5, 700}, {60, 400}, {300, 300}});
    e.add(day - days(40), "me", {{5, 900}, {60, 380}, {300, 310}, {1200, 270}});
    e.add(day - days(120), "me", {{5, 1200}, {1200, 330}});  // too long ago
    e.add(day - days(5), "someone else", {{5, 1500}, {60, 600}});
    e.add(day + days(3), "me", {{5, 1400}});  // after the ride
    // Copied, and also left in the history: its own 410 W for 60 s must not become the best it is
    // compared with, which stays 400 W.
    const core::RideRecord ride = e.add(day, "me", {{5, 800}, {60, 410}, {300, 290}});

    // The folder holds no ride file; the best efforts come from the figures alone.
    testing::TempDir dir;
    const RideDetail d =
        open_ride_detail(storage::ConfigLocation{dir.path(), {}, {}}, ride, e.rides, e.analyses);
    // All five durations are listed, even 3600 s, which no ride here has.
    ASSERT_EQ(d.best_efforts.size(), 5u);
    // For 5 s the best is 900 W: 1200 W is too old, 1400 W came later and 1500 W is another
    // rider's.
    const struct {
        std::uint32_t secs;
        std::optional<float> this_ride, best;
        std::optional<sys_days> on;
    } expected[] = {
        {5, 800, 900, day - days(40)},
        {60, 410, 400, day - days(10)},
        {300, 290, 310, day - days(40)},
        {1200, std::nullopt, 270, day - days(40)},
        {3600, std::nullopt, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const BestEffort& b = d.best_efforts[i];
        EXPECT_EQ(b.secs, expected[i].secs);
        EXPECT_EQ(b.this_ride_w, expected[i].this_ride) << b.secs;
        EXPECT_EQ(b.best_90_days_w, expected[i].best) << b.secs;
        EXPECT_EQ(b.best_ridden_at.has_value(), expected[i].on.has_value()) << b.secs;
        if (b.best_ridden_at && expected[i].on) {
            EXPECT_EQ(b.best_ridden_at->instant, *expected[i].on + 17h) << b.secs;
        }
    }
}

}  // namespace
}  // namespace pelmora::app
