// What the ride last asked of the trainer: whether it should be running, and its ERG target
// or its road grade.
// The manager keeps it from the trainer commands so that a trainer that comes back, or that
// lost control to something else, is brought back to exactly that. Pure; any thread.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/central.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora::devices {

struct TrainerIntent {
    // Stop was the last of Stop / Start or Resume: a paused or ended ride.
    bool stopped = false;
    // Cleared by Stop, as the trainer itself drops its target then.
    std::optional<std::uint16_t> target_w;
    // A free ride's grade, hundredths of a percent; a target replaces it and it the target.
    // Cleared by Stop like the target.
    std::optional<std::int16_t> grade_hundredths;

    // Takes note of one command; commands that are not about the trainer change nothing.
    void note(const BleCommand& command);

    bool operator==(const TrainerIntent&) const = default;
};

// What the trainer reported it can hold; targets and grades are moved into these ranges.
struct TrainerRanges {
    std::optional<PowerRange> power;
    std::optional<InclinationRange> inclination;
};

// The control-point bytes of one trainer command, with a target or grade clamped into
// `ranges`; nothing for a command that is not written to the trainer. The one place trainer
// commands are encoded.
std::optional<std::vector<std::uint8_t>> trainer_write(const BleCommand& command,
                                                       const TrainerRanges& ranges);

// The write that puts the intent's target or grade on the trainer (clamped into `ranges`);
// nothing when it has neither or is stopped.
std::optional<std::vector<std::uint8_t>> hold_write(const TrainerIntent& intent,
                                                    const TrainerRanges& ranges);

// The control-point writes that bring a trainer back to `intent`: Request Control, Start or
// Resume unless stopped, then the target or grade unless stopped.
std::vector<std::vector<std::uint8_t>> regain_writes(const TrainerIntent& intent,
                                                     const TrainerRanges& ranges = {});

// True for a notification by which the trainer says that we no longer control it: Fitness
// Machine Status "Control permission lost" (0xFF), or a control-point response "Control Not
// Permitted" to anything but Request Control itself (asking again could not help there).
bool reports_control_lost(const central::Notification& notification);

}  // namespace pelmora::devices
