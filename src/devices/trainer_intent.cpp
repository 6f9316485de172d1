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

void TrainerIntent::note(const BleCommand& command) {
    if (std::holds_alternative<command::StartOrResume>(command)) {
        stopped = false;
    } else if (std::holds_alternative<command::Stop>(command)) {
        stopped = true;
        target_w.reset();
    } else if (const auto* target = std::get_if<command::SetTargetPower>(&command)) {
        target_w = target->watts;
    }
}

std::vector<std::vector<std::uint8_t>> regain_writes(const TrainerIntent& intent) {
    std::vector<std::vector<std::uint8_t>> writes = {encode_request_control()};
    if (intent.stopped) return writes;
    writes.push_back(encode_start_or_resume());
    if (intent.target_w) writes.push_back(encode_set_target_power(*intent.target_w));
    return writes;
}

bool reports_control_lost(const central::Notification& notification) {
    const auto& value = notification.value;
    if (notification.uuid == central::Uuid::from_u16(gatt::kFitnessMachineStatus)) {
        return !value.empty() && value[0] == kStatusControlPermissionLost;
    }
    if (notification.uuid == central::Uuid::from_u16(gatt::kFitnessMachineControlPoint)) {
        return value.size() >= 3 && value[0] == kResponseCode &&
               value[1] != kRequestControlOpCode && value[2] == kControlNotPermitted;
    }
    return false;
}

}  // namespace pelmora::devices
