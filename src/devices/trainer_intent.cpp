/*
 * Remembers what the ride wants of the trainer and turns commands into control-point bytes.
 * Commands pass through note() to update the intent; hold_write() and regain_writes() later turn
 * that intent back into commands and encode them through trainer_write(), so a repeated target is
 * clamped just like a fresh one. reports_control_lost() recognises the notifications after which
 * such a repeat is needed.
 */
#include "devices/trainer_intent.hpp"

#include "devices/parsers/control_point.hpp"
#include "devices/parsers/gatt_ids.hpp"

namespace pelmora::devices {

namespace {
constexpr std::uint8_t kStatusControlPermissionLost = 0xFF;
constexpr std::uint8_t kResponseCode = 0x80;
constexpr std::uint8_t kRequestControlOpCode = 0x00;
constexpr std::uint8_t kControlNotPermitted = 0x05;
}  // namespace

// Keeps at most one of target and grade: 200 W followed by a grade of 150 (1.5 %) leaves only the
// grade. A target or grade noted while stopped is stored, but `stopped` stays set until
// StartOrResume.
void TrainerIntent::note(const BleCommand& command) {
    if (std::holds_alternative<command::StartOrResume>(command)) {
        stopped = false;
    } else if (std::holds_alternative<command::Stop>(command)) {
        stopped = true;
        target_w.reset();
        grade_hundredths.reset();
    } else if (const auto* target = std::get_if<command::SetTargetPower>(&command)) {
        target_w = target->watts;
        grade_hundredths.reset();
    } else if (const auto* grade = std::get_if<command::SetGrade>(&command)) {
        grade_hundredths = grade->hundredths;
        target_w.reset();
    }
}

std::optional<std::vector<std::uint8_t>> trainer_write(const BleCommand& command,
                                                       const TrainerRanges& ranges) {
    if (std::holds_alternative<command::RequestControl>(command)) return encode_request_control();
    if (std::holds_alternative<command::StartOrResume>(command)) return encode_start_or_resume();
    if (std::holds_alternative<command::Stop>(command)) return encode_stop();
    if (const auto* target = std::get_if<command::SetTargetPower>(&command))
        return encode_set_target_power(clamp_power(target->watts, ranges.power));
    if (const auto* grade = std::get_if<command::SetGrade>(&command)) {
        return encode_set_indoor_bike_simulation(
            clamp_grade(grade->hundredths, ranges.inclination));
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> hold_write(const TrainerIntent& intent,
                                                    const TrainerRanges& ranges) {
    if (intent.stopped) return std::nullopt;
    // note() leaves only one of the two set, so the order matters only for an intent filled in by
    // hand, where the target wins.
    if (intent.target_w) return trainer_write(command::SetTargetPower{*intent.target_w}, ranges);
    if (intent.grade_hundredths)
        return trainer_write(command::SetGrade{*intent.grade_hundredths}, ranges);
    return std::nullopt;
}

std::vector<std::vector<std::uint8_t>> regain_writes(const TrainerIntent& intent,
                                                     const TrainerRanges& ranges) {
    // Control is requested first because a trainer refuses other commands from a client without
    // it. A running ride at 200 W gives three writes, one without target or grade two, a stopped
    // one just this. Dereferencing is fine here, as trainer_write() has bytes for both of these
    // commands.
    std::vector<std::vector<std::uint8_t>> writes = {
        *trainer_write(command::RequestControl{}, ranges)};
    if (intent.stopped) return writes;
    writes.push_back(*trainer_write(command::StartOrResume{}, ranges));
    if (auto hold = hold_write(intent, ranges)) writes.push_back(std::move(*hold));
    return writes;
}

bool reports_control_lost(const central::Notification& notification) {
    const auto& value = notification.value;
    if (notification.uuid == central::Uuid::from_u16(gatt::kFitnessMachineStatus)) {
        return !value.empty() && value[0] == kStatusControlPermissionLost;
    }
    if (notification.uuid == central::Uuid::from_u16(gatt::kFitnessMachineControlPoint)) {
        // The bytes are response code, the op code answered, and the result: 80 05 05 counts as
        // lost, 80 00 05 does not. The size check comes first so that a short value is never
        // indexed.
        return value.size() >= 3 && value[0] == kResponseCode &&
               value[1] != kRequestControlOpCode && value[2] == kControlNotPermitted;
    }
    return false;
}

}  // namespace pelmora::devices
