// A workout the rider puts together block by block (the ride setup's "New Workout"): warm-up,
// steady, intervals, ramp, cool-down and free-ride blocks with durations and powers in percent
// of FTP, edited in place, and what the finished workout would be and ask of the rider. Plain
// value; main thread.
#pragma once

#include "core/workout.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::core {

enum class BlockKind { WarmUp, Steady, Intervals, Ramp, CoolDown, FreeRide };

struct DraftBlock {
    BlockKind kind = BlockKind::Steady;
    std::uint32_t duration_secs = 300;  // every kind but intervals
    float power_pct = 75;               // steady and free ride; a ramp's start
    float power_end_pct = 75;           // a ramp's end (warm-ups rise, cool-downs fall)
    std::uint32_t repeat = 4;           // intervals: on / off pairs
    std::uint32_t on_secs = 480;
    std::uint32_t off_secs = 120;
    float on_pct = 105;
    float off_pct = 55;
    // The cadence asked for (an interval block's "on" parts); 0 for none.
    std::uint32_t cadence_rpm = 0;
    // An interval block's "off" parts; 0 for none. The page does not show it: it is kept.
    std::uint32_t cadence_resting_rpm = 0;
    // The block's messages, kept from its file; those past the block's end are not written.
    std::vector<BlockText> texts;

    // A fresh block of this kind with values a rider would start from.
    static DraftBlock of(BlockKind kind);
    // Its length in seconds (an interval block's repeats in all).
    std::uint64_t length_secs() const;
    bool operator==(const DraftBlock&) const = default;
};

struct WorkoutDraft {
    std::string name = "My Workout";
    std::string description;
    // Not edited on the page: a file's own are written back as they were.
    std::string author = "Me";
    std::string category = "My Workouts";
    std::vector<std::string> tags;
    std::vector<DraftBlock> blocks;
    // The rider's own file this draft was opened from; empty for a new workout or a copy.
    std::filesystem::path origin;

    void add(BlockKind kind);
    // Out-of-range positions change nothing.
    void remove(std::size_t index);
    void duplicate(std::size_t index);
    void move_up(std::size_t index);
    void move_down(std::size_t index);

    // The blocks as a workout file states them, and the workout they make.
    std::vector<RawBlock> raw_blocks() const;
    // The workout, or why it cannot be one (no blocks, longer than 24 hours).
    std::variant<Workout, std::string> workout() const;

    bool operator==(const WorkoutDraft&) const = default;
};

// A draft of a workout file's blocks, to edit them again. Blocks the file reader ignores
// (unknown kinds, no duration) are left out, as they are when the file is ridden.
WorkoutDraft draft_from_blocks(std::string name, std::string description,
                               const std::vector<RawBlock>& blocks);

// What the workout asks of a rider with this FTP, ridden on target.
struct DraftFigures {
    std::uint32_t total_secs = 0;
    float intensity_factor = 0;
    float training_stress = 0;
};
DraftFigures draft_figures(const Workout& workout, std::uint16_t ftp);

}  // namespace pelmora::core
