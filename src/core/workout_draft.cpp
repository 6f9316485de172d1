/*
 * Holds the editing side of a workout: blocks in percent are changed in a list, written out as
 * RawBlocks, and read back from them. workout() sends raw_blocks() through expand_blocks, so a
 * draft is laid out and refused by the same rules as a file. draft_from_blocks is the way back and
 * has to use the same fallbacks as that expansion, or a file would change by being opened.
 * draft_figures then rides the finished workout on paper, second by second.
 */
#include "core/workout_draft.hpp"

#include "core/analysis/ride_metrics.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelmora::core {

DraftBlock DraftBlock::of(BlockKind kind) {
    DraftBlock b;
    b.kind = kind;
    switch (kind) {
        case BlockKind::WarmUp:
            b.duration_secs = 600;
            b.power_pct = 40;
            b.power_end_pct = 75;
            break;
        case BlockKind::CoolDown:
            b.duration_secs = 300;
            b.power_pct = 65;
            b.power_end_pct = 40;
            break;
        case BlockKind::Ramp:
            b.duration_secs = 300;
            b.power_pct = 60;
            b.power_end_pct = 90;
            break;
        case BlockKind::FreeRide:
            b.duration_secs = 600;
            b.power_pct = 55;
            break;
        // Nothing to set for these two: the member defaults are theirs, 300 seconds at 75 percent
        // and 4 pairs of 480 on and 120 off.
        case BlockKind::Steady:
        case BlockKind::Intervals:
            break;
    }
    return b;
}

std::uint64_t DraftBlock::length_secs() const {
    // duration_secs plays no part for intervals, whose length is repeat times on plus off: the
    // defaults give 4 * (480 + 120) = 2400. The operands are widened first, since a 32-bit product
    // could wrap, and a repeat of 0 counts as 1, as in expand_blocks.
    if (kind != BlockKind::Intervals) return duration_secs;
    return std::uint64_t{std::max<std::uint32_t>(1, repeat)} *
           (std::uint64_t{on_secs} + std::uint64_t{off_secs});
}

void WorkoutDraft::add(BlockKind kind) {
    blocks.push_back(DraftBlock::of(kind));
}

void WorkoutDraft::remove(std::size_t index) {
    if (index < blocks.size()) blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
}

void WorkoutDraft::duplicate(std::size_t index) {
    if (index >= blocks.size()) return;
    const DraftBlock copy = blocks[index];
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(index) + 1, copy);
}

void WorkoutDraft::move_up(std::size_t index) {
    if (index == 0 || index >= blocks.size()) return;
    std::swap(blocks[index - 1], blocks[index]);
}

void WorkoutDraft::move_down(std::size_t index) {
    if (index + 1 >= blocks.size()) return;
    std::swap(blocks[index], blocks[index + 1]);
}

std::vector<RawBlock> WorkoutDraft::raw_blocks() const {
    std::vector<RawBlock> out;
    for (const DraftBlock& b : blocks) {
        RawBlock r;
        r.duration = b.duration_secs;
        switch (b.kind) {
            case BlockKind::WarmUp:
            case BlockKind::Ramp:
                r.kind = b.kind == BlockKind::WarmUp ? "Warmup" : "Ramp";
                // Percent becomes a fraction of FTP here, 75 to 0.75; draft_from_blocks turns it
                // back with percent().
                r.power_low = b.power_pct / 100;
                r.power_high = b.power_end_pct / 100;
                break;
            case BlockKind::CoolDown:
                // A cool-down is written from its high end down to its low one.
                r.kind = "Cooldown";
                r.power_high = b.power_pct / 100;
                r.power_low = b.power_end_pct / 100;
                break;
            case BlockKind::Steady:
                r.kind = "SteadyState";
                r.power = b.power_pct / 100;
                break;
            case BlockKind::FreeRide:
                r.kind = "FreeRide";
                r.power = b.power_pct / 100;
                break;
            case BlockKind::Intervals:
                r.kind = "IntervalsT";
                // expand_blocks times intervals by their on and off parts, so the block's own
                // duration is cleared.
                r.duration = 0;
                r.repeat = std::max<std::uint32_t>(1, b.repeat);
                r.on_duration = b.on_secs;
                r.off_duration = b.off_secs;
                r.on_power = b.on_pct / 100;
                r.off_power = b.off_pct / 100;
                break;
        }
        // 0 means no cadence in a draft, while a RawBlock says so with an empty optional.
        if (b.cadence_rpm != 0) r.cadence = b.cadence_rpm;
        if (b.kind == BlockKind::Intervals && b.cadence_resting_rpm != 0) {
            r.cadence_resting = b.cadence_resting_rpm;
        }
        // A message belongs to its block: one the block no longer reaches (it was made
        // shorter) would show during the next block, so it goes; the rest keep their offsets.
        const std::uint64_t length = b.length_secs();
        // The bound is exclusive: in a 300-second block a message at 299 stays and one at 300
        // goes.
        for (const BlockText& t : b.texts) {
            if (t.offset_secs < length) r.texts.push_back(t);
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::variant<Workout, std::string> WorkoutDraft::workout() const {
    auto segments = expand_blocks(raw_blocks());
    // The error is handed on before std::get<0>, which would throw if the variant held the text.
    if (auto* error = std::get_if<std::string>(&segments)) return std::move(*error);
    Workout w;
    w.name = name;
    w.description = description;
    w.segments = std::move(std::get<0>(segments));
    // Also reached with blocks present when they all have length 0, since those expand to nothing.
    if (w.segments.empty()) return std::string("Add a block first");
    w.total_secs = total_secs(w.segments);
    return w;
}

namespace {

// 0.6666 becomes 666.6, rounds to 667 and gives 66.7; without the rounding, stray float digits
// could show up in the percentages.
float percent(float fraction) {
    // Whole tenths of a percent, as a rider would type them.
    return std::round(fraction * 1000.0f) / 10.0f;
}

}  // namespace

WorkoutDraft draft_from_blocks(std::string name, std::string description,
                               const std::vector<RawBlock>& blocks) {
    WorkoutDraft draft;
    draft.name = std::move(name);
    draft.description = std::move(description);
    for (const RawBlock& r : blocks) {
        DraftBlock b;
        b.duration_secs = r.duration;
        // A cadence above 250 becomes 0, the same cut expand_blocks makes through cadence_of.
        b.cadence_rpm = r.cadence && *r.cadence <= 250 ? *r.cadence : 0;
        b.texts = r.texts;
        // The defaults are the reader's, so the draft rides as the file did.
        if (r.kind == "IntervalsT") {
            b.kind = BlockKind::Intervals;
            b.repeat = std::max<std::uint32_t>(1, r.repeat);
            b.on_secs = r.on_duration.value_or(300);
            b.off_secs = r.off_duration.value_or(180);
            b.on_pct = percent(r.on_power.value_or(0.85f));
            b.off_pct = percent(r.off_power.value_or(0.55f));
            b.cadence_resting_rpm =
                r.cadence_resting && *r.cadence_resting <= 250 ? *r.cadence_resting : 0;
            if (b.on_secs + b.off_secs == 0) continue;
        } else if (r.duration == 0) {
            // Tested after the intervals branch, since an interval block is timed by its parts and
            // raw_blocks writes it with a duration of 0.
            continue;
        } else if (r.kind == "Warmup" || r.kind == "Ramp") {
            b.kind = r.kind == "Warmup" ? BlockKind::WarmUp : BlockKind::Ramp;
            const bool warm = b.kind == BlockKind::WarmUp;
            b.power_pct = percent(r.power_low.value_or(warm ? 0.25f : 0.5f));
            // Only a warm-up falls back to Power when PowerHigh is absent; a ramp goes straight to
            // 0.75, as in simple_segment.
            b.power_end_pct = percent(warm ? r.power_high.value_or(r.power.value_or(0.55f))
                                           : r.power_high.value_or(0.75f));
        } else if (r.kind == "Cooldown") {
            b.kind = BlockKind::CoolDown;
            // A draft stores start and end, so the file's high power goes first here, mirroring
            // the swap in raw_blocks.
            b.power_pct = percent(r.power_high ? *r.power_high : r.power.value_or(0.55f));
            b.power_end_pct = percent(r.power_low.value_or(0.25f));
        } else if (r.kind == "SteadyState" || r.kind == "SolidState" || r.kind == "MaxEffort") {
            b.kind = BlockKind::Steady;
            b.power_pct = b.power_end_pct = percent(r.power.value_or(0.75f));
        } else if (r.kind == "FreeRide" || r.kind == "Freeride") {
            b.kind = BlockKind::FreeRide;
            b.power_pct = b.power_end_pct = percent(r.power.value_or(0.55f));
        } else {
            continue;
        }
        draft.blocks.push_back(b);
    }
    return draft;
}

DraftFigures draft_figures(const Workout& workout, std::uint16_t ftp) {
    std::vector<SecondSample> seconds;
    // One sample per second, so a workout that came through expand_blocks needs at most 86400 of
    // them.
    seconds.reserve(workout.total_secs);
    for (std::uint32_t s = 0; s < workout.total_secs; ++s) {
        seconds.push_back({static_cast<float>(target_watts_at(workout, s, ftp)), 0});
    }
    const RideMetrics m = ride_metrics(seconds, ftp, 190);
    // A figure that ride_metrics leaves empty is reported as 0.
    return {workout.total_secs, m.intensity_factor.value_or(0), m.training_stress.value_or(0)};
}

}  // namespace pelmora::core
