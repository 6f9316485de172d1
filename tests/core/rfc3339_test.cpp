/*
 * Checks writing and reading of RFC 3339 date-times with nanosecond precision. Parsing accepts any
 * offset but returns the moment with the local zone's offset, so the tests that look at a parsed
 * result's text or offset first pin the time zone with a scoped object.
 */
#include "core/rfc3339.hpp"
#include "support/at_local.hpp"
#include "support/scoped_tz.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::core {
namespace {

using namespace std::chrono;

using testing::at_local;
using testing::ScopedTz;

TEST(Rfc3339, WritesTheFewestExactFractionDigits) {
    const auto day = sys_days{2025y / 3 / 14};
    struct Case {
        nanoseconds time;
        seconds offset;
        const char* text;
    };
    // The time given is local time at the offset, not UTC. Fractions grow in groups of three
    // digits: 250 ms is written .250, 5 µs needs six digits and 1 ns all nine.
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
    // All five name 07:00:00.25 UTC; for example 12:30 at +05:30 is 07:00. The tenth fraction
    // digit in the last one is below a nanosecond and is dropped.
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
    // Central European rules: one hour ahead in winter, two in summer from the last Sunday of
    // March to the last Sunday of October. The offset must come from the parsed moment, not from
    // today's date.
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
          "2025-03-14X10:00:00Z", "25-03-14T10:00:00Z", "2025-03-14T10:00:00+24:00", "not a date",
          // Beyond what a moment in nanoseconds holds: refused, never overflowed.
          "3694-03-29T01:30:00.250+01:00", "9999-12-31T23:59:59Z", "0001-01-01T00:00:00Z"}) {
        EXPECT_FALSE(parse_rfc3339(text)) << text;
    }
}

TEST(Rfc3339, LeapYearsAndLeapSeconds) {
    const ScopedTz tz("UTC0");
    EXPECT_TRUE(parse_rfc3339("2024-02-29T00:00:00Z"));
    EXPECT_FALSE(parse_rfc3339("2023-02-29T00:00:00Z"));
    // Second 60 is accepted and carried over, here through minute, day and year.
    EXPECT_EQ(format_rfc3339(*parse_rfc3339("2016-12-31T23:59:60Z")), "2017-01-01T00:00:00Z");
}

}  // namespace
}  // namespace pelmora::core
