// A workout made in the builder: the draft's blocks, its file read back through the library
// to the same segments, and what it asks of the rider.
#include "storage/workout_writer.hpp"
#include "core/workout_draft.hpp"
#include "storage/workout_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

namespace pelmora::storage {
namespace {

using core::BlockKind;

// The name holds characters that are special in XML and unsuited to file names, so saving it tests
// both the escaping and the making of the file name.
core::WorkoutDraft four_by_eight() {
    core::WorkoutDraft d;
    d.name = "4x8 at 105 <hard> & \"fun\"";
    d.description = "Four eight-minute efforts";
    d.add(BlockKind::WarmUp);
    d.add(BlockKind::Intervals);  // 4 × (8 min at 105 %, 2 min at 55 %)
    d.add(BlockKind::CoolDown);
    return d;
}

TEST(WorkoutBuilder, EditingTheBlocks) {
    core::WorkoutDraft d;
    d.add(BlockKind::Steady);
    d.add(BlockKind::Ramp);
    d.add(BlockKind::FreeRide);
    d.move_up(2);  // free ride before the ramp
    EXPECT_EQ(d.blocks[1].kind, BlockKind::FreeRide);
    // The order is now steady, free ride, ramp; moving the first block down gives free ride,
    // steady, ramp.
    d.move_down(0);
    EXPECT_EQ(d.blocks[0].kind, BlockKind::FreeRide);
    // The copy goes in right after its original, so the two ramps stand at positions 2 and 3.
    d.duplicate(2);
    ASSERT_EQ(d.blocks.size(), 4u);
    EXPECT_EQ(d.blocks[3], d.blocks[2]);
    d.remove(0);
    d.remove(9);  // nothing there
    // The first block cannot go up and the last cannot go down, so neither call changes anything.
    // Steady, ramp, ramp remain after the removal above.
    d.move_up(0);
    d.move_down(2);
    EXPECT_EQ(d.blocks.size(), 3u);
    EXPECT_EQ(d.blocks[0].kind, BlockKind::Steady);
    // A draft without blocks gives an error text instead of a workout.
    EXPECT_TRUE(std::holds_alternative<std::string>(core::WorkoutDraft{}.workout()));
}

TEST(WorkoutBuilder, TheSavedFileReadsBackToTheSameSegments) {
    testing::TempDir dir;
    // The location lies inside the temporary folder, so saving does not touch the rider's real
    // configuration.
    const auto location = ConfigLocation::at(dir / "config");
    const core::WorkoutDraft draft = four_by_eight();
    const auto saved = save_workout_draft(location, draft);
    ASSERT_TRUE(saved) << saved.error();
    // Each run of spaces and symbols becomes a single underscore, and the closing quote leaves
    // none at the end.
    EXPECT_EQ(saved->filename(), "4x8_at_105_hard_fun.zwo");
    const auto library = load_workouts_from({own_workouts_folder(location)});
    ASSERT_EQ(library.size(), 1u);
    const core::Workout& read = library[0].workout;
    const auto made = draft.workout();
    ASSERT_TRUE(std::holds_alternative<core::Workout>(made));
    EXPECT_EQ(read.name, draft.name);
    EXPECT_EQ(read.description, draft.description);
    EXPECT_EQ(read.category, "My Workouts");
    // The draft's own workout, made without any file, is the yardstick, so anything lost in
    // writing or reading shows up as a difference.
    EXPECT_EQ(read.segments, std::get<core::Workout>(made).segments);
    // 10 min warm-up, 4 × 10 min, 5 min cool-down.
    EXPECT_EQ(read.total_secs, 55u * 60);
}

// For steady riding the intensity factor is the power as a fraction of FTP, and the stress is
// hours × factor² × 100.
TEST(WorkoutBuilder, WhatItAsksOfTheRider) {
    // One hour at FTP: IF 1.0 and TSS 100, whatever the FTP.
    core::WorkoutDraft hour;
    hour.add(BlockKind::Steady);
    hour.blocks[0].duration_secs = 3600;
    hour.blocks[0].power_pct = 100;
    const auto w = std::get<core::Workout>(hour.workout());
    const auto figures = core::draft_figures(w, 250);
    EXPECT_EQ(figures.total_secs, 3600u);
    EXPECT_NEAR(figures.intensity_factor, 1.0f, 0.001f);
    EXPECT_NEAR(figures.training_stress, 100.0f, 0.1f);
    // Half an hour at 50 %: IF 0.5, TSS 0.5 × 0.5 × 100 / 2 = 12.5.
    hour.blocks[0].duration_secs = 1800;
    hour.blocks[0].power_pct = 50;
    // The workout is made again because the earlier one is a separate value that does not follow
    // changes to the draft.
    const auto easy = core::draft_figures(std::get<core::Workout>(hour.workout()), 250);
    EXPECT_NEAR(easy.intensity_factor, 0.5f, 0.001f);
    EXPECT_NEAR(easy.training_stress, 12.5f, 0.1f);
}

// Covers the way back from file to draft, with each block kind the draft offers in these tests and
// with cadences set on some blocks and left unset on others.
TEST(WorkoutBuilder, ASavedWorkoutOpensAgainAsItsDraft) {
    testing::TempDir dir;
    const auto location = ConfigLocation::at(dir / "config");
    core::WorkoutDraft draft = four_by_eight();
    draft.blocks[0].cadence_rpm = 85;
    draft.blocks[1].cadence_rpm = 100;  // the efforts only
    draft.add(BlockKind::Steady);
    draft.add(BlockKind::Ramp);
    draft.add(BlockKind::FreeRide);
    // The draft holds percent while the file holds fractions of FTP, so a half percent checks that
    // the conversion does not round to whole numbers. Index 3 is the steady block, after the three
    // from four_by_eight().
    draft.blocks[3].power_pct = draft.blocks[3].power_end_pct = 88.5f;
    const auto saved = save_workout_draft(location, draft);
    ASSERT_TRUE(saved) << saved.error();
    auto read = read_workout_draft(*saved);
    // The text after << is evaluated when the check fails and not otherwise. That matters because
    // std::get would throw if the draft had been read properly.
    ASSERT_TRUE(std::holds_alternative<core::WorkoutDraft>(read)) << std::get<std::string>(read);
    const core::WorkoutDraft& again = std::get<core::WorkoutDraft>(read);
    EXPECT_EQ(again.name, draft.name);
    EXPECT_EQ(again.description, draft.description);
    ASSERT_EQ(again.blocks.size(), draft.blocks.size());
    for (std::size_t i = 0; i < draft.blocks.size(); ++i) {
        const auto& want = draft.blocks[i];
        const auto& got = again.blocks[i];
        EXPECT_EQ(got.kind, want.kind) << i;
        EXPECT_EQ(got.cadence_rpm, want.cadence_rpm) << i;
        EXPECT_FLOAT_EQ(got.power_pct, want.power_pct) << i;
        // An interval block is described by its repeats and its two durations and powers, so those
        // are compared in place of the single duration.
        if (want.kind == BlockKind::Intervals) {
            EXPECT_EQ(std::tie(got.repeat, got.on_secs, got.off_secs),
                      std::tie(want.repeat, want.on_secs, want.off_secs));
            EXPECT_FLOAT_EQ(got.on_pct, want.on_pct);
            EXPECT_FLOAT_EQ(got.off_pct, want.off_pct);
        } else {
            EXPECT_EQ(got.duration_secs, want.duration_secs) << i;
        }
    }
    // The cadence rides with the segments: the warm-up at 85 rpm, the efforts at 100, the
    // recoveries free.
    const auto library = load_workouts_from({own_workouts_folder(location)});
    ASSERT_EQ(library.size(), 1u);
    const auto& segments = library[0].workout.segments;
    EXPECT_EQ(segments[0].cadence_rpm, 85);
    // Segment 1 is the first effort and segment 2 its recovery, since each repeat unfolds into two
    // segments. A cadence of 0 means no target.
    EXPECT_EQ(segments[1].cadence_rpm, 100);
    EXPECT_EQ(segments[2].cadence_rpm, 0);
    EXPECT_EQ(segments.back().cadence_rpm, 0);
}

// Files written elsewhere open with the reader's defaults, so the draft rides as the file did.
TEST(WorkoutBuilder, OtherWorkoutFilesOpenAsDraftsThatRideTheSame) {
    testing::TempDir dir;
    const auto path = dir / "theirs.zwo";
    // The second block has no power, so the draft must take the same default as the workout
    // reader. The block of zero seconds and the text event must leave no trace in either.
    const std::string xml = R"(<workout_file><name>Theirs</name><workout>
        <Warmup Duration="300" PowerLow="0.45" PowerHigh="0.7"/>
        <SteadyState Duration="120"/>
        <IntervalsT Repeat="3" OnDuration="40" OffDuration="20" OnPower="1.3" OffPower="0.5"
                    Cadence="110"/>
        <textevent timeoffset="10" message="Go"/>
        <SteadyState Duration="0" Power="2"/>
        <Cooldown Duration="240" PowerLow="0.6" PowerHigh="0.35"/>
        <FreeRide Duration="60"/>
        <MaxEffort Duration="15" Power="1.5"/>
    </workout></workout_file>)";
    {
        // The inner scope closes the stream, so the whole text is on disk before the file is read.
        std::ofstream out(path);
        out << xml;
    }
    auto read = read_workout_draft(path);
    ASSERT_TRUE(std::holds_alternative<core::WorkoutDraft>(read)) << std::get<std::string>(read);
    const auto& draft = std::get<core::WorkoutDraft>(read);
    EXPECT_EQ(draft.name, "Theirs");
    // Warm-up, steady, intervals, cool-down, free ride and max effort make six.
    EXPECT_EQ(draft.blocks.size(), 6u);  // the empty block and the text event are not blocks
    const auto file = read_workout_file(path);
    ASSERT_TRUE(std::holds_alternative<core::Workout>(file));
    const auto made = draft.workout();
    ASSERT_TRUE(std::holds_alternative<core::Workout>(made));
    // The same file takes two routes, straight to a workout and by way of a draft, and both must
    // give the same segments.
    const auto& want = std::get<core::Workout>(file).segments;
    const auto& got = std::get<core::Workout>(made).segments;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].start_secs, want[i].start_secs) << i;
        EXPECT_EQ(got[i].duration_secs, want[i].duration_secs) << i;
        // Powers pass from fraction to percent and back, which can shift the last digits of a
        // float, so they get a small tolerance. Times are whole seconds and must match exactly.
        EXPECT_NEAR(got[i].power_start, want[i].power_start, 1e-4) << i;
        EXPECT_NEAR(got[i].power_end, want[i].power_end, 1e-4) << i;
        EXPECT_EQ(got[i].cadence_rpm, want[i].cadence_rpm) << i;
    }
}

// Reading fails for another file format, for a valid file without blocks, and for XML that is cut
// short.
TEST(WorkoutBuilder, WhatCannotBeOpenedOrDeleted) {
    testing::TempDir dir;
    const auto location = ConfigLocation::at(dir / "config");
    const std::pair<std::string, std::string> files[] = {
        {"ride.erg", "[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n"},
        {"empty.zwo", "<workout_file><workout/></workout_file>"},
        {"broken.zwo", "<workout_file><workout>"},
    };
    for (const auto& [name, text] : files) {
        // The temporary stream is destroyed at the end of this statement, which writes out the
        // file before it is read below.
        std::ofstream(dir / name) << text;
        EXPECT_TRUE(std::holds_alternative<std::string>(read_workout_draft(dir / name))) << name;
    }
    // Only the rider's own files are ever removed.
    const auto shipped = dir / "empty.zwo";
    // The result is an optional error, so a value means the deletion was refused. This file lies
    // outside the rider's own folder and must survive.
    EXPECT_TRUE(delete_own_workout(location, shipped).has_value());
    EXPECT_TRUE(std::filesystem::exists(shipped));
    // An empty path is refused as well.
    EXPECT_TRUE(delete_own_workout(location, {}).has_value());
    const auto saved = save_workout_draft(location, four_by_eight());
    ASSERT_TRUE(saved);
    // No value means success, the opposite sense of the result of saving.
    EXPECT_FALSE(delete_own_workout(location, *saved).has_value());
    EXPECT_FALSE(std::filesystem::exists(*saved));
}

}  // namespace
}  // namespace pelmora::storage
