// What a workout file's XML becomes: which text is kept, where the block section opens and
// closes, and which elements are blocks. Both readers feed the one builder, so each text is
// read by both.
#include "storage/zwo_builder.hpp"
#include "storage/zwo_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace pelmora::storage {
namespace {

using core::WorkoutSegment;
using ::testing::ElementsAre;

// The document as the library reads it (the quick reader where it can, expat otherwise),
// checked against expat alone; fails the test on a syntax error.
ZwoDocument read_zwo(std::string_view xml) {
    // The check against expat has to come before the document is moved out, as it would otherwise
    // compare an emptied result. On a syntax error an empty document is returned so the calling
    // test can finish.
    ZwoReader reader;
    auto result = reader.parse(xml);
    if (auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        return {};
    }
    EXPECT_EQ(result, reader.parse_with_expat(xml));
    return std::get<ZwoDocument>(std::move(result));
}

// Turns blocks into segments with start times, so the tests can see both what was kept and when it
// is ridden.
std::vector<WorkoutSegment> segments_of(const ZwoDocument& doc) {
    auto result = core::expand_blocks(doc.blocks);
    if (auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<std::vector<WorkoutSegment>>(std::move(result));
}

// The root element may have any name. Outer space is trimmed, the last name with text wins, so the
// empty third one does not clear "Second", and entities are decoded. CDATA is ignored, while line
// breaks and indentation inside a text stay.
TEST(ZwoBuilder, MetadataTextRules) {
    const auto doc = read_zwo(R"(<?xml version="1.0"?>
        <!-- a comment -->
        <anything>
          <name>First</name>
          <name>  Second  </name>
          <name></name>
          <author>Tom &amp; Jerry &#x2014; &lt;ok&gt;</author>
          <category><![CDATA[Ignored]]></category>
          <description>
             Two lines
             of text
          </description>
        </anything>)");
    EXPECT_EQ(doc.name, "Second");
    EXPECT_EQ(doc.author, "Tom & Jerry \u2014 <ok>");
    EXPECT_EQ(doc.category, std::nullopt);
    EXPECT_EQ(doc.description, "Two lines\n             of text");
    EXPECT_TRUE(doc.blocks.empty());
}

TEST(ZwoBuilder, BlankMetadataIsNotKept) {
    const auto doc = read_zwo("<w><name>   </name><workout><Ramp Duration='10'/></workout></w>");
    // The builder reports a blank name as absent and leaves the choice of a default to its caller.
    EXPECT_EQ(doc.name, std::nullopt);
    EXPECT_EQ(core::total_secs(segments_of(doc)), 10u);
}

TEST(ZwoBuilder, BlocksCountOnlyInsideTheWorkoutSection) {
    // The warm-up stands before the section opens, so it is not counted.
    const auto outside = read_zwo(R"(<w><Warmup Duration="600"/><workout/></w>)");
    EXPECT_TRUE(outside.blocks.empty());

    const auto after_end =
        read_zwo(R"(<w><workout><Ramp Duration="5"/></workout><Ramp Duration="7"/></w>)");
    EXPECT_EQ(core::total_secs(segments_of(after_end)), 5u);

    // An empty-element tag opens the section, which stays open until an end tag.
    const auto empty_tag = read_zwo(
        R"(<w><workout/><Ramp Duration="3"/><x><workout></workout></x><Ramp Duration="9"/></w>)");
    // The first ramp counts. The inner end tag then closes the section, even though it belongs to
    // another element, so the ramp of 9 seconds is left out and the total is 3, not 12.
    EXPECT_EQ(core::total_secs(segments_of(empty_tag)), 3u);
}

// Namespace prefixes are dropped, so z:name and z:Ramp count as name and Ramp. Element names are
// case-sensitive, which makes "steadystate" unknown.
TEST(ZwoBuilder, UnknownElementsBetweenBlocksLeaveNoGap) {
    const auto doc = read_zwo(R"(<workout_file xmlns:z="urn:z"><z:name>Prefixed</z:name><workout>
        <SteadyState Duration="60" Power="0.6"><textevent timeoffset="10" message="Go"/></SteadyState>
        <Unknown Duration="300"/>
        <z:Ramp Duration="30" PowerLow="0.5" PowerHigh="1.0" Cadence="90"/>
        <steadystate Duration="300"/>
        <IntervalsT Repeat="2" OnDuration="20" OffDuration="10"/>
      </workout></workout_file>)");
    EXPECT_EQ(doc.name, "Prefixed");
    // The ramp starts at 60 and the first effort at 90, so the two ignored elements of 300 seconds
    // took no time. The intervals state no power and get the defaults, 0.85 for work and 0.55 for
    // recovery.
    EXPECT_THAT(segments_of(doc),
                ElementsAre(WorkoutSegment{"Steady", 0, 60, 0.6f, 0.6f},
                            WorkoutSegment{"Ramp", 60, 30, 0.5f, 1.0f, false, 90},
                            WorkoutSegment{"Interval 1/2 \u2014 Work", 90, 20, 0.85f, 0.85f},
                            WorkoutSegment{"Interval 1/2 \u2014 Recovery", 110, 10, 0.55f, 0.55f},
                            WorkoutSegment{"Interval 2/2 \u2014 Work", 120, 20, 0.85f, 0.85f},
                            WorkoutSegment{"Interval 2/2 \u2014 Recovery", 140, 10, 0.55f, 0.55f}));
}

// Character references in attributes are not decoded, so "&#54;0" is not read as 60. A leading
// space and 4294967296, one more than 32 unsigned bits can hold, are rejected too, and all three
// blocks vanish.
TEST(ZwoBuilder, AttributesAreTakenAsWritten) {
    const auto doc = read_zwo(R"(<w><workout>
        <SteadyState Duration="&#54;0" Power="0.5"/>
        <SteadyState Duration=" 60" Power="0.5"/>
        <SteadyState Duration="4294967296" Power="0.5"/>
        <SteadyState Duration='+45' Power='0&#46;9'/>
        <IntervalsT Repeat="-1" OnDuration="30" OffDuration="0"/>
      </workout></w>)");
    // The block with "+45" is the first to count and starts at 0. Its undecoded power falls back
    // to 0.75. A repeat of -1 becomes one repeat, and a recovery of zero seconds gives no segment.
    EXPECT_THAT(segments_of(doc),
                ElementsAre(WorkoutSegment{"Steady", 0, 45, 0.75f, 0.75f},
                            WorkoutSegment{"Interval 1/1 \u2014 Work", 45, 30, 0.85f, 0.85f}));
}

}  // namespace
}  // namespace pelmora::storage
