/*
 * Checks how answers from a trainer's control point become messages, with repeats held back. A
 * single ControlRefusals object receives the notifications in order and remembers what it has
 * told, so each expected text depends on the steps before it.
 */
#include "devices/control_refusals.hpp"

#include "devices/parsers/gatt_ids.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmora::devices {
namespace {

TEST(ControlRefusals, ARefusalIsToldOncePerKindUntilThatKindWorksAgain) {
    const auto control_point = central::Uuid::from_u16(gatt::kFitnessMachineControlPoint);
    const auto status = central::Uuid::from_u16(gatt::kFitnessMachineStatus);
    struct Step {
        central::Uuid uuid;
        std::vector<std::uint8_t> value;
        std::optional<std::string> told;
    };
    const std::optional<std::string> none;
    // Each full answer is 0x80, the opcode answered, then the result. The third step stays silent
    // although its result changes from 0x03 to 0x04, so repeats are judged by opcode, not by
    // result. Opcode 0x11 is told separately, and only the success 0x01 for 0x05 lets the next
    // 0x05 refusal through.
    const std::vector<Step> steps = {
        {control_point, {0x80, 0x05, 0x03}, "Trainer refused the target (Invalid Parameter)"},
        {control_point, {0x80, 0x05, 0x03}, none},  // every later write: not again
        {control_point, {0x80, 0x05, 0x04}, none},
        {control_point, {0x80, 0x11, 0x02}, "Trainer refused the target (Op Code not supported)"},
        {control_point, {0x80, 0x11, 0x02}, none},
        {control_point, {0x80, 0x05, 0x01}, none},  // the target works again …
        {control_point, {0x80, 0x05, 0x04}, "Trainer refused the target (Operation Failed)"},
        // Control lost is won back, not shown; other procedures are not targets.
        {control_point, {0x80, 0x11, 0x05}, none},
        {control_point, {0x80, 0x07, 0x04}, none},
        {control_point, {0x80, 0x05}, none},
        {status, {0x80, 0x05, 0x03}, none},
    };
    ControlRefusals refusals;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(refusals.note({steps[i].uuid, steps[i].value}), steps[i].told) << "step " << i;
    }
}

}  // namespace
}  // namespace pelmora::devices
