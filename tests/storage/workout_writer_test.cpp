// A workout made in the builder: the draft's blocks, its file read back through the library
// to the same segments, and what it asks of the rider.
#include "storage/workout_writer.hpp"
#include "core/workout_draft.hpp"
#include "storage/workout_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pelmora::storage {
namespace {

using core::BlockKind;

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
    d.move_down(0);
    EXPECT_EQ(d.blocks[0].kind, BlockKind::FreeRide);
    d.duplicate(2);
    ASSERT_EQ(d.blocks.size(), 4u);
    EXPECT_EQ(d.blocks[3], d.blocks[2]);
    d.remove(0);
    d.remove(9);  // nothing there
    d.move_up(0);
    d.move_down(2);
    EXPECT_EQ(d.blocks.size(), 3u);
    EXPECT_EQ(d.blocks[0].kind, BlockKind::Steady);
    EXPECT_TRUE(std::holds_alternative<std::string>(core::WorkoutDraft{}.workout()));
}

TEST(WorkoutBuilder, TheSavedFileReadsBackToTheSameSegments) {
    testing::TempDir dir;
    const auto location = ConfigLocation::at(dir / "config");
    const core::WorkoutDraft draft = four_by_eight();
    const auto saved = save_workout_draft(location, draft);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->filename(), "4x8_at_105_hard_fun.zwo");
    const auto library = load_workouts_from({own_workouts_folder(location)});
    ASSERT_EQ(library.size(), 1u);
    const core::Workout& read = library[0].workout;
    const auto made = draft.workout();
    ASSERT_TRUE(std::holds_alternative<core::Workout>(made));
    EXPECT_EQ(read.name, draft.name);
    EXPECT_EQ(read.description, draft.description);
    EXPECT_EQ(read.category, "My Workouts");
    EXPECT_EQ(read.segments, std::get<core::Workout>(made).segments);
    // 10 min warm-up, 4 × 10 min, 5 min cool-down.
    EXPECT_EQ(read.total_secs, 55u * 60);
}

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
    const auto easy = core::draft_figures(std::get<core::Workout>(hour.workout()), 250);
    EXPECT_NEAR(easy.intensity_factor, 0.5f, 0.001f);
    EXPECT_NEAR(easy.training_stress, 12.5f, 0.1f);
}

}  // namespace
}  // namespace pelmora::storage
