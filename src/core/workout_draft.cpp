#include "core/workout_draft.hpp"

#include "core/analysis/ride_metrics.hpp"

#include <algorithm>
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
        case BlockKind::Steady:
        case BlockKind::Intervals:
            break;
    }
    return b;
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
                r.duration = 0;
                r.repeat = std::max<std::uint32_t>(1, b.repeat);
                r.on_duration = b.on_secs;
                r.off_duration = b.off_secs;
                r.on_power = b.on_pct / 100;
                r.off_power = b.off_pct / 100;
                break;
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::variant<Workout, std::string> WorkoutDraft::workout() const {
    auto segments = expand_blocks(raw_blocks());
    if (auto* error = std::get_if<std::string>(&segments)) return std::move(*error);
    Workout w;
    w.name = name;
    w.description = description;
    w.segments = std::move(std::get<0>(segments));
    if (w.segments.empty()) return std::string("Add a block first");
    w.total_secs = total_secs(w.segments);
    return w;
}

DraftFigures draft_figures(const Workout& workout, std::uint16_t ftp) {
    std::vector<SecondSample> seconds;
    seconds.reserve(workout.total_secs);
    for (std::uint32_t s = 0; s < workout.total_secs; ++s) {
        seconds.push_back({static_cast<float>(target_watts_at(workout, s, ftp)), 0});
    }
    const RideMetrics m = ride_metrics(seconds, ftp, 190);
    return {workout.total_secs, m.intensity_factor.value_or(0), m.training_stress.value_or(0)};
}

}  // namespace pelmora::core
