/*
 * Follows a workout from the text of its attributes to the watts at a given second. Attribute
 * texts are parsed into raw blocks, expand_blocks turns the blocks into segments laid end to end
 * or returns an error text, and the target and profile functions read those segments. The helpers
 * mirror these stages: block builds a raw block from texts, expand_ok expands blocks that must
 * succeed, and workout_of wraps finished segments so that lookups can be tested without any
 * parsing.
 */
#include "core/workout.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::core {
namespace {

using Segments = std::vector<WorkoutSegment>;

Segments expand_ok(const std::vector<RawBlock>& blocks) {
    auto result = expand_blocks(blocks);
    if (auto* error = std::get_if<std::string>(&result)) {
        // ADD_FAILURE records the failure and carries on, which a helper that returns a value
        // needs: the ASSERT macros return without one. The caller then gets an empty list.
        ADD_FAILURE() << "expansion failed: " << *error;
        return {};
    }
    return std::get<Segments>(result);
}

RawBlock block(std::string kind, std::vector<std::pair<std::string, std::string>> attrs = {}) {
    RawBlock b;
    b.kind = std::move(kind);
    // Values go in as text, in the order given, so tests that use this helper also run through the
    // attribute parsing.
    for (const auto& [name, value] : attrs) apply_block_attribute(b, name, value);
    return b;
}

Workout workout_of(Segments segments) {
    Workout w;
    // The total must be taken before the segments are moved out on the next line.
    w.total_secs = total_secs(segments);
    w.segments = std::move(segments);
    return w;
}

TEST(WorkoutAttributes, UnsignedIntegersAreStrictDecimal) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // One leading plus and leading zeros are accepted, while spaces, a fraction, an exponent or
    // full-width digits refuse the whole text. 4294967295 is the largest 32-bit value; one more
    // gives no value instead of wrapping to 0.
    const Case cases[] = {
        {"0", 0u},
        {"600", 600u},
        {"+60", 60u},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-3", std::nullopt},
        {"90.5", std::nullopt},
        {" 60", std::nullopt},
        {"60 ", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"++1", std::nullopt},
        {"６０", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_unsigned_attribute(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(WorkoutAttributes, PowersAreFiniteDecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    // Too small and too large are treated differently: 1e-50 becomes 0, but 1e50 has no value.
    // Negative powers parse here; it is the target lookup that holds them at 0 W.
    const Case cases[] = {
        {"0.75", 0.75f},
        {"1", 1.0f},
        {"+0.5", 0.5f},
        {"-0.25", -0.25f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e-1", 0.1f},
        {"2.5E+1", 25.0f},
        {"1e-50", 0.0f},
        {"1e50", std::nullopt},
        {"inf", std::nullopt},
        {"NaN", std::nullopt},
        {"infinity", std::nullopt},
        {"0x1p3", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {" 0.5", std::nullopt},
        {"0.5 ", std::nullopt},
        {"0,5", std::nullopt},
        {"75%", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_power_attribute(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(WorkoutAttributes, RepeatBelowOneBecomesOneAndUnknownNamesAreIgnored) {
    EXPECT_EQ(block("IntervalsT", {{"Repeat", "0"}}).repeat, 1u);
    EXPECT_EQ(block("IntervalsT", {{"Repeat", "-2"}}).repeat, 1u);
    EXPECT_EQ(block("IntervalsT", {{"Repeat", "4"}}).repeat, 4u);
    // The lower-case duration is not a known name and x is not a number, so neither changes the
    // block; only the cadence differs from a new block of this kind.
    const auto b = block("SteadyState", {{"duration", "60"}, {"Cadence", "90"}, {"Power", "x"}});
    RawBlock untouched;
    untouched.kind = "SteadyState";
    untouched.cadence = 90;  // a name this reader knows
    EXPECT_EQ(b, untouched);
}

TEST(WorkoutExpansion, EachKindWithDefaults) {
    struct Case {
        const char* kind;
        const char* label;
        float start;
        float end;
    };
    // Three kinds share the label Steady, and both spellings of free ride share another, so the
    // label doesn't tell which kind a segment came from.
    const Case cases[] = {
        {"Warmup", "Warmup", 0.25f, 0.55f},      {"Cooldown", "Cooldown", 0.55f, 0.25f},
        {"Ramp", "Ramp", 0.5f, 0.75f},           {"SteadyState", "Steady", 0.75f, 0.75f},
        {"SolidState", "Steady", 0.75f, 0.75f},  {"MaxEffort", "Steady", 0.75f, 0.75f},
        {"FreeRide", "Free Ride", 0.55f, 0.55f}, {"Freeride", "Free Ride", 0.55f, 0.55f},
    };
    for (const auto& c : cases) {
        const auto segments = expand_ok({block(c.kind, {{"Duration", "120"}})});
        ASSERT_EQ(segments.size(), 1u) << c.kind;
        EXPECT_EQ(segments[0], (WorkoutSegment{c.label, 0, 120, c.start, c.end})) << c.kind;
    }
}

TEST(WorkoutExpansion, ExplicitPowersFollowThePrecedence) {
    // A lone Power replaces the hard end of a warm-up or cool-down: the second warm-up runs from
    // the default 0.25 to 0.6, the cool-down from 0.6 to 0.25. PowerHigh wins over Power, a ramp
    // ignores Power, and a steady block prefers Power to PowerLow.
    const auto s = expand_ok({
        block("Warmup", {{"Duration", "600"}, {"PowerLow", "0.4"}, {"PowerHigh", "0.7"}}),
        block("Warmup", {{"Duration", "300"}, {"Power", "0.6"}}),
        block("Cooldown", {{"Duration", "300"}, {"Power", "0.6"}}),
        block("Warmup", {{"Duration", "10"}, {"Power", "0.6"}, {"PowerHigh", "0.9"}}),
        block("Ramp", {{"Duration", "10"}, {"Power", "0.6"}}),
        block("SteadyState", {{"Duration", "10"}, {"Power", "1.2"}, {"PowerLow", "0.1"}}),
        block("FreeRide", {{"Duration", "10"}, {"Power", "0.3"}}),
    });
    const Segments expected = {
        {"Warmup", 0, 600, 0.4f, 0.7f},      {"Warmup", 600, 300, 0.25f, 0.6f},
        {"Cooldown", 900, 300, 0.6f, 0.25f}, {"Warmup", 1200, 10, 0.25f, 0.9f},
        {"Ramp", 1210, 10, 0.5f, 0.75f},     {"Steady", 1220, 10, 1.2f, 1.2f},
        {"Free Ride", 1230, 10, 0.3f, 0.3f},
    };
    EXPECT_EQ(s, expected);
    EXPECT_EQ(total_secs(s), 1240u);
}

TEST(WorkoutExpansion, IntervalsWithAndWithoutRecovery) {
    // A part of zero length is left out altogether, so the work parts follow each other directly
    // at 0, 60 and 120 s.
    EXPECT_EQ(expand_ok({block("IntervalsT",
                               {{"Repeat", "3"}, {"OnDuration", "60"}, {"OffDuration", "0"}})}),
              (Segments{{"Interval 1/3 \u2014 Work", 0, 60, 0.85f, 0.85f},
                        {"Interval 2/3 \u2014 Work", 60, 60, 0.85f, 0.85f},
                        {"Interval 3/3 \u2014 Work", 120, 60, 0.85f, 0.85f}}));
    const Segments defaults = {{"Interval 1/1 \u2014 Work", 0, 300, 0.85f, 0.85f},
                               {"Interval 1/1 \u2014 Recovery", 300, 180, 0.55f, 0.55f}};
    EXPECT_EQ(expand_ok({block("IntervalsT")}), defaults);
    EXPECT_EQ(expand_ok({block("IntervalsT", {{"Repeat", "0"}})}), defaults);
    EXPECT_EQ(expand_ok({block("IntervalsT", {{"Repeat", "2"},
                                              {"OnDuration", "0"},
                                              {"OffDuration", "30"},
                                              {"OnPower", "1.2"},
                                              {"OffPower", "0.4"}})}),
              (Segments{{"Interval 1/2 \u2014 Recovery", 0, 30, 0.4f, 0.4f},
                        {"Interval 2/2 \u2014 Recovery", 30, 30, 0.4f, 0.4f}}));
}

TEST(WorkoutExpansion, ZeroDurationsAndUnknownKindsLeaveNoGap) {
    // Only the first and last blocks yield segments, and the cool-down starts at 60 s, right where
    // the steady block ends. The interval block has the largest 32-bit repeat count but no time in
    // it; stepping through its repeats would take over four billion empty rounds.
    const auto s = expand_ok({
        block("SteadyState", {{"Duration", "60"}}),
        block("SteadyState", {{"Duration", "90.5"}}),  // not an integer: counts as 0
        block("Textevent", {{"Duration", "300"}}),
        block("steadystate", {{"Duration", "300"}}),  // names are case-sensitive
        block("Ramp"),
        block("IntervalsT", {{"Repeat", "4294967295"}, {"OnDuration", "0"}, {"OffDuration", "0"}}),
        block("Cooldown", {{"Duration", "30"}}),
    });
    EXPECT_EQ(s, (Segments{{"Steady", 0, 60, 0.75f, 0.75f}, {"Cooldown", 60, 30, 0.55f, 0.25f}}));
    EXPECT_TRUE(expand_ok({}).empty());
}

TEST(WorkoutExpansion, RunningTimeIsCappedAtTheLimitWithoutOverflow) {
    const std::string cap = std::to_string(kMaxWorkoutSecs);
    // Exactly the limit is fine.
    auto at_limit = expand_ok({block("SteadyState", {{"Duration", cap}})});
    EXPECT_EQ(total_secs(at_limit), kMaxWorkoutSecs);

    // The first workout is over by a single second. In the last, four parts of 4294967295 s make
    // 17179869180 s, which 32-bit arithmetic would wrap. The one before it, with 4294967295
    // repeats of 1 s, must be refused before its segments are built, or they would fill memory.
    const std::vector<std::vector<RawBlock>> too_long = {
        {block("SteadyState", {{"Duration", cap}}), block("Ramp", {{"Duration", "1"}})},
        {block("SteadyState", {{"Duration", "4294967295"}})},
        {block("IntervalsT", {{"Repeat", "1000000"}, {"OnDuration", "4000000000"}})},
        {block("IntervalsT",
               {{"Repeat", "4294967295"}, {"OnDuration", "1"}, {"OffDuration", "0"}})},
        {block("IntervalsT",
               {{"Repeat", "2"}, {"OnDuration", "4294967295"}, {"OffDuration", "4294967295"}})},
    };
    for (const auto& blocks : too_long) {
        const auto result = expand_blocks(blocks);
        // Asserted first because std::get throws when the variant holds the segments instead.
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        EXPECT_EQ(std::get<std::string>(result), "Workout runs longer than the 24-hour limit");
    }
}

TEST(WorkoutTarget, RampIsLinearAndTruncated) {
    // Halfway the fraction is 0.625, so 156.25 W becomes 156; at 99 s it is 0.7475, so 186.875 W
    // becomes 186. The full 0.75 is not reached, because second 100 lies outside the segment.
    const auto w = workout_of({{"Ramp", 0, 100, 0.5f, 0.75f}});
    EXPECT_EQ(target_watts_at(w, 0, 250), 125);
    EXPECT_EQ(target_watts_at(w, 50, 250), 156);
    EXPECT_EQ(target_watts_at(w, 99, 250), 186);
    EXPECT_EQ(target_watts_at(w, 100, 250), 0);  // just past the last segment
}

TEST(WorkoutTarget, LooksUpTheContainingSegmentAndClamps) {
    const auto w = workout_of({
        {"Steady", 0, 60, 1.0f, 1.0f},
        {"Steady", 60, 60, -0.5f, -0.5f},
        {"Steady", 120, 60, 400.0f, 400.0f},
        {"Steady", 180, 60, 3.0e38f, -3.0e38f},  // the ramp's slope overflows to infinity
        {"Steady", 300, 60, 0.9f, 0.9f},         // after a gap
    });
    struct Case {
        std::uint32_t elapsed;
        std::uint16_t ftp;
        std::uint16_t watts;
    };
    // The target stays within 0 to 65535: 400 × 200 W is capped, and negative powers give 0. In
    // the overflowing ramp, infinity times zero progress is not a number, and that must give 0 as
    // well, since converting such a float to an integer is undefined.
    const Case cases[] = {
        {0, 200, 200},
        {59, 200, 200},
        {60, 200, 0},
        {119, 65535, 0},
        {120, 200, 65535},
        {180, 200, 0},
        {200, 200, 0},
        {240, 200, 0},
        {299, 200, 0},
        {300, 0, 0},
        {300, 250, 225},
        {360, 250, 0},
        {std::numeric_limits<std::uint32_t>::max(), 250, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(target_watts_at(w, c.elapsed, c.ftp), c.watts) << "at " << c.elapsed;
    }
    EXPECT_EQ(segment_index_at(w, 61), 1u);
    // The index tells a gap from a segment whose target is 0 W; the watts alone don't.
    EXPECT_EQ(segment_index_at(w, 250), std::nullopt);
    EXPECT_EQ(target_watts_at(Workout{}, 0, 250), 0);
}

TEST(WorkoutTarget, SegmentEndingAtTheTopOfTheTimeRangeDoesNotWrap) {
    const auto max = std::numeric_limits<std::uint32_t>::max();
    // The segment ends at exactly the largest 32-bit second, so max - 1 is its last second and max
    // is already past it.
    const auto w = workout_of({{"Steady", max - 10, 10, 1.0f, 1.0f}});
    EXPECT_EQ(target_watts_at(w, max - 1, 100), 100);
    EXPECT_EQ(target_watts_at(w, max, 100), 0);
    EXPECT_EQ(target_watts_at(w, 0, 100), 0);
}

TEST(WorkoutProfile, TwoPointsPerSegmentInMinutesAndWatts) {
    const auto w = workout_of({{"Warmup", 0, 600, 0.4f, 0.7f}, {"Steady", 600, 90, 1.1f, 1.1f}});
    // Both segments have a point at minute 10, which draws the jump between them as a vertical
    // step; the last point is 690 s, or 11.5 minutes. The products are made in float and then
    // widened because the comparison is exact: 0.4f is not quite 0.4, and watts are not truncated
    // here.
    const std::vector<std::pair<double, double>> expected = {
        {0.0, static_cast<double>(0.4f * 250.0f)},
        {10.0, static_cast<double>(0.7f * 250.0f)},
        {10.0, static_cast<double>(1.1f * 250.0f)},
        {11.5, static_cast<double>(1.1f * 250.0f)},
    };
    EXPECT_EQ(profile_samples(w, 250), expected);
    EXPECT_TRUE(profile_samples(Workout{}, 250).empty());
}

TEST(WorkoutDefaults, MetadataDefaults) {
    // A workout built with nothing set has these texts and no running time; the tests above use it
    // as the empty workout.
    const Workout w;
    EXPECT_EQ(w.name, "Workout");
    EXPECT_EQ(w.author, "Pelmora");
    EXPECT_EQ(w.category, "General");
    EXPECT_EQ(w.description, "");
    EXPECT_EQ(w.total_secs, 0u);
}

}  // namespace
}  // namespace pelmora::core
