#include "core/ride_record.hpp"
#include "core/rfc3339.hpp"
#include "core/uuid.hpp"
#include "support/scoped_tz.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace pelmora::core {
namespace {

using namespace std::chrono;

using testing::ScopedTz;

RideSessionStats stats_with(std::vector<float> power, std::vector<std::uint16_t> hr,
                            std::vector<float> cadence) {
    RideSessionStats s = RideSessionStats::start("Free Ride", RideKind::FreeRide, {});
    for (float p : power) {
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
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const RideRecord a = record_of(stats_with({}, {}, {}));
    const RideRecord b = record_of(stats_with({}, {}, {}));
    EXPECT_TRUE(std::regex_match(a.id, uuid)) << a.id;
    EXPECT_TRUE(std::regex_match(new_uuid_v4(), uuid));
    EXPECT_NE(a.id, b.id);
}

// --- RFC 3339 -----------------------------------------------------------------------------

LocalDateTime at_local(sys_days day, nanoseconds time_of_day, seconds offset) {
    return {SysNanos{day} + time_of_day - offset, static_cast<std::int32_t>(offset.count())};
}

TEST(Rfc3339, WritesTheFewestExactFractionDigits) {
    const auto day = sys_days{2025y / 3 / 14};
    struct Case {
        nanoseconds time;
        seconds offset;
        const char* text;
    };
    const std::vector<Case> cases = {
        {10h, 3h, "2025-03-14T10:00:00+03:00"},
        {10h + 250ms, 3h, "2025-03-14T10:00:00.250+03:00"},
        {10h + 5us, 3h, "2025-03-14T10:00:00.000005+03:00"},
        {10h + 123456789ns, 3h, "2025-03-14T10:00:00.123456789+03:00"},
        {10h + 1ns, -5h - 30min, "2025-03-14T10:00:00.000000001-05:30"},
        {23h + 59min + 59s, 0s, "2025-03-14T23:59:59Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_rfc3339(at_local(day, c.time, c.offset)), c.text);
    }
    EXPECT_EQ(format_rfc3339(at_local(day, 10h, 0s), ZeroOffsetForm::Numeric),
              "2025-03-14T10:00:00+00:00");
}

TEST(Rfc3339, ReadsAnyOffsetIntoLocalTime) {
    const ScopedTz tz("UTC-3");  // three hours east of UTC
    const auto expected = at_local(sys_days{2025y / 3 / 14}, 10h + 250ms, 3h);
    for (const char* text :
         {"2025-03-14T10:00:00.250+03:00", "2025-03-14T07:00:00.25Z", "2025-03-14t07:00:00.250z",
          "2025-03-14 02:00:00.250-05:00", "2025-03-14T12:30:00.2500000001+05:30"}) {
        const auto parsed = parse_rfc3339(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, expected) << text;
        EXPECT_EQ(format_rfc3339(*parsed), "2025-03-14T10:00:00.250+03:00") << text;
    }
}

TEST(Rfc3339, TakesTheLocalOffsetOfThatMoment) {
    const ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(parse_rfc3339("2025-01-10T12:00:00Z")->offset_secs, 3600);
    EXPECT_EQ(parse_rfc3339("2025-07-10T12:00:00Z")->offset_secs, 7200);
    EXPECT_EQ(format_rfc3339(*parse_rfc3339("2025-07-10T12:00:00Z")), "2025-07-10T14:00:00+02:00");
}

TEST(Rfc3339, RejectsWhatIsNotADateTimeWithOffset) {
    for (const char* text :
         {"", "2025-03-14", "2025-03-14T10:00:00", "2025-03-14T10:00+03:00", "2025-02-30T10:00:00Z",
          "2025-13-01T10:00:00Z", "2025-03-14T24:00:00Z", "2025-03-14T10:60:00Z",
          "2025-03-14T10:00:00.Z", "2025-03-14T10:00:00+3:00", "2025-03-14T10:00:00+03:00 ",
          "2025-03-14X10:00:00Z", "25-03-14T10:00:00Z", "2025-03-14T10:00:00+24:00",
          "not a date"}) {
        EXPECT_FALSE(parse_rfc3339(text)) << text;
    }
}

TEST(Rfc3339, LeapYearsAndLeapSeconds) {
    const ScopedTz tz("UTC0");
    EXPECT_TRUE(parse_rfc3339("2024-02-29T00:00:00Z"));
    EXPECT_FALSE(parse_rfc3339("2023-02-29T00:00:00Z"));
    EXPECT_EQ(format_rfc3339(*parse_rfc3339("2016-12-31T23:59:60Z")), "2017-01-01T00:00:00Z");
}

TEST(LocalYear, FollowsTheLocalCalendar) {
    const ScopedTz tz("UTC-3");
    // 22:30 UTC on New Year's Eve is already the next year three hours east.
    EXPECT_EQ(local_year_at(sys_days{2024y / 12 / 31} + 22h + 30min), 2025);
    EXPECT_EQ(civil(to_local(SysNanos{sys_days{2024y / 12 / 31} + 22h + 30min})),
              (CivilDateTime{2025, 1, 1, 1, 30, 0, 0}));
}

}  // namespace
}  // namespace pelmora::core
