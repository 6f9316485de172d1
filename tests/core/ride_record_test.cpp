/*
 * Checks how running ride totals become the stored record. Most tests build a RideSessionStats
 * through stats_with, which adds up samples as sums, counts and peaks, and pass it to record_of,
 * which calls into_record with one fixed rider, duration and route; the copy test calls
 * into_record itself. The expected values pin down the rounding, the 16-bit cap and the zeros for
 * series without samples.
 */
#include "core/ride_record.hpp"
#include "support/uuid_v4.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora::core {
namespace {

using namespace std::chrono;

RideSessionStats stats_with(std::vector<float> power, std::vector<std::uint16_t> hr,
                            std::vector<float> cadence) {
    RideSessionStats s = RideSessionStats::start("Free Ride", RideKind::FreeRide, {});
    for (float p : power) {
        // Averages come from the sum and the count, so the two must grow together; the peak is
        // kept separately because it can't be recovered from them.
        s.power_sum += p;
        s.power_samples += 1;
        s.max_power_w = std::max(s.max_power_w, p);
    }
    for (auto h : hr) {
        s.hr_sum += h;
        s.hr_samples += 1;
        s.max_hr_bpm = std::max(s.max_hr_bpm, h);
    }
    for (float c : cadence) {
        s.cadence_sum += c;
        s.cadence_samples += 1;
    }
    return s;
}

// The fixed rider and ride figures matter to no test that uses this helper; a test that checks
// them calls into_record directly.
RideRecord record_of(RideSessionStats s) {
    return into_record(std::move(s), "p1", "Anna", 3, 3600, 20500.0f, 120.0f);
}

TEST(IntoRecord, RoundsPowerButTruncatesHeartRate) {
    const RideRecord r = record_of(stats_with({100, 101, 101}, {150, 151}, {90, 91}));
    EXPECT_EQ(r.avg_power_w, 101);     // 100.67 rounded
    EXPECT_EQ(r.avg_hr_bpm, 150);      // 150.5 truncated
    EXPECT_EQ(r.avg_cadence_rpm, 91);  // 90.5 rounded away from zero
    EXPECT_EQ(r.max_power_w, 101);
    EXPECT_EQ(r.max_hr_bpm, 151);
}

TEST(IntoRecord, HalvesRoundAwayFromZeroAndPowerIsCapped) {
    EXPECT_EQ(record_of(stats_with({100, 101}, {}, {})).avg_power_w, 101);
    EXPECT_EQ(record_of(stats_with({250.5f}, {}, {})).max_power_w, 251);
    EXPECT_EQ(record_of(stats_with({70000.0f}, {}, {})).avg_power_w, 65535);
    EXPECT_EQ(record_of(stats_with({70000.0f}, {}, {})).max_power_w, 65535);
}

// With no samples the counts are zero, so an average must not be formed by dividing by them.
TEST(IntoRecord, MissingSeriesGiveZero) {
    const RideRecord r = record_of(stats_with({}, {}, {}));
    EXPECT_EQ(r.avg_power_w, 0);
    EXPECT_EQ(r.avg_hr_bpm, 0);
    EXPECT_EQ(r.max_hr_bpm, 0);
    EXPECT_EQ(r.avg_cadence_rpm, 0);
}

TEST(IntoRecord, EnergyAndCalories) {
    struct Case {
        double energy_j;
        std::uint32_t kj;
        std::uint32_t kcal;
    };
    // Half a kilojoule rounds up: 500 J gives 1 kJ and 1500 J gives 2 kJ. Calories have their own
    // rounding, 0 and 1 for the same rides.
    for (const Case& c :
         std::vector<Case>{{612400, 612, 588}, {0, 0, 0}, {500, 1, 0}, {1500, 2, 1}}) {
        RideSessionStats s = stats_with({}, {}, {});
        s.energy_j = c.energy_j;
        const RideRecord r = record_of(s);
        EXPECT_EQ(r.energy_kj, c.kj) << c.energy_j;
        EXPECT_EQ(r.calories_kcal, c.kcal) << c.energy_j;
    }
}

TEST(IntoRecord, CopiesTheRideAndTheRider) {
    RideSessionStats s = RideSessionStats::start("Sweet Spot", RideKind::Workout,
                                                 {sys_days{2025y / 3 / 14} + 7h, 3600});
    // The stats are passed without a move because started_at is read from them again below.
    const RideRecord r = into_record(s, "p1", "Anna", 3, 1800, 20500.0f, 120.5f);
    EXPECT_EQ(r.profile_id, "p1");
    EXPECT_EQ(r.profile_name, "Anna");
    EXPECT_EQ(r.profile_avatar_id, 3);
    EXPECT_EQ(r.started_at, s.started_at);
    EXPECT_EQ(r.title, "Sweet Spot");
    EXPECT_EQ(r.kind, RideKind::Workout);
    EXPECT_EQ(r.duration_secs, 1800u);
    EXPECT_FLOAT_EQ(r.distance_km, 20.5f);
    EXPECT_FLOAT_EQ(r.elevation_m, 120.5f);
}

TEST(IntoRecord, EachRecordGetsAFreshVersion4Id) {
    const RideRecord a = record_of(stats_with({}, {}, {}));
    const RideRecord b = record_of(stats_with({}, {}, {}));
    EXPECT_TRUE(testing::is_uuid_v4(a.id)) << a.id;
    EXPECT_NE(a.id, b.id);
}

}  // namespace
}  // namespace pelmora::core
