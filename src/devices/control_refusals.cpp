/*
 * Turns a trainer's control-point responses into at most one refusal message per kind of request
 * until that kind succeeds again. Other notifications, and responses that do not parse, yield
 * nothing.
 */
#include "devices/control_refusals.hpp"

#include "devices/parsers/control_point.hpp"
#include "devices/parsers/gatt_ids.hpp"

#include <fmt/format.h>

namespace pelmora::devices {

std::optional<std::string> ControlRefusals::note(const central::Notification& notification) {
    if (notification.uuid != central::Uuid::from_u16(gatt::kFitnessMachineControlPoint)) {
        return std::nullopt;
    }
    const auto response = parse_control_point_response(notification.value);
    if (!response) return std::nullopt;
    if (response->request_op != kOpSetTargetPower &&
        response->request_op != kOpSetIndoorBikeSimulation) {
        return std::nullopt;
    }
    if (response->result == kResultSuccess) {
        // Forgetting the kind here lets its next refusal be reported.
        reported_ops_.erase(response->request_op);
        return std::nullopt;
    }
    if (response->result == kResultControlNotPermitted) return std::nullopt;
    // insert reports false when this kind is already in the set, so repeats stay silent.
    if (!reported_ops_.insert(response->request_op).second) return std::nullopt;
    return fmt::format("Trainer refused the target ({})", result_name(response->result));
}

}  // namespace pelmora::devices
