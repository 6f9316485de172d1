// How the trainer's notifications merge into TrainerData.
#include "devices/trainer_metrics.hpp"
#include "devices/parsers/gatt_ids.hpp"
#include "support/devices/short_uuid.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pelmora::devices {
namespace {

using central::Notification;
using testing::u;
using B = std::vector<std::uint8_t>;

// Feeds raw notifications to merge_trainer_notification and checks the TrainerData it returns, or
// nothing when the message brought no usable reading. The small helpers build a notification for
// one characteristic from its bytes. The merge keeps its memory in a TrainerReadings passed in by
// the caller, so in the table test each step depends on those before it and the order of rows
// matters.
Notification ibd(B bytes) {
    return {u(gatt::kIndoorBikeData), std::move(bytes)};
}
Notification cpm(B bytes) {
    return {u(gatt::kCyclingPowerMeasurement), std::move(bytes)};
}
Notification csc(B bytes) {
    return {u(gatt::kCscMeasurement), std::move(bytes)};
}

// Returns an optional so that a row can hold either this or std::nullopt and be compared directly
// with the merge result.
std::optional<event::TrainerData> data(float p, float c, float s, float d,
                                       bool has_cadence = true) {
    return event::TrainerData{p, c, s, d, has_cadence};
}

TEST(TrainerMetrics, NotificationsMergeIntoTheLatestReadings) {
    struct Step {
        const char* what;
        Notification notification;
        std::optional<event::TrainerData> expected;
    };
    // Crank rows build on each other: 10 revolutions at 1024 ticks, then 11 at 2048 give 60 rpm,
    // while the implausible 3500 W leaves power at 200. The repeated sample keeps 60 rpm, yet its
    // 0 W counts as a real reading. The CSC row then has 13 revolutions at 0x0C00 (3072): two
    // turns in one second, 120 rpm, which comes out only if both characteristics share one crank
    // state.
    const std::vector<Step> steps = {
        {"full", ibd({0x54, 0x00, 0xC4, 0x09, 0xB4, 0x00, 0x10, 0x27, 0x00, 0xFA, 0x00}),
         data(250, 90, 25, 10000)},
        {"power only", ibd({0x41, 0x00, 0xC8, 0x00}), data(200, 90, 25, 10000)},
        {"speed out of range only", ibd({0x00, 0x00, 0xE1, 0x2E}), std::nullopt},
        {"flags only", ibd({0x00, 0x00}), std::nullopt},
        {"power 3500, no crank", cpm({0x00, 0x00, 0xAC, 0x0D}), std::nullopt},
        {"cycling power 3 bytes", cpm({0x00, 0x00, 0xC8}), std::nullopt},
        {"first crank sample sets no cadence",
         cpm({0x20, 0x00, 0xAC, 0x0D, 0x0A, 0x00, 0x00, 0x04}), std::nullopt},
        {"crank one rev per second", cpm({0x20, 0x00, 0xAC, 0x0D, 0x0B, 0x00, 0x00, 0x08}),
         data(200, 60, 25, 10000)},
        {"stopped pedalling keeps cadence", cpm({0x20, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x08}),
         data(0, 60, 25, 10000)},
        {"csc shares the crank state", csc({0x02, 0x0D, 0x00, 0x00, 0x0C}),
         data(0, 120, 25, 10000)},
        {"csc without crank data", csc({0x01, 1, 2, 3, 4, 5, 6}), std::nullopt},
        {"status", {u(gatt::kFitnessMachineStatus), {0x04}}, std::nullopt},
        {"control point response",
         {u(gatt::kFitnessMachineControlPoint), {0x80, 0x05, 0x01}},
         std::nullopt},
    };
    // One object for all rows; a fresh one per row would lose the merged values and the previous
    // crank sample.
    TrainerReadings readings;
    for (const auto& step : steps) {
        EXPECT_EQ(merge_trainer_notification(readings, step.notification), step.expected)
            << step.what;
    }
}

TEST(TrainerMetrics, ATrainerWithoutACadenceFieldReportsNoCadence) {
    // Indoor Bike Data with power alone: cadence 0, and not as a reading of the legs.
    TrainerReadings readings;
    EXPECT_EQ(merge_trainer_notification(readings, ibd({0x41, 0x00, 0xC8, 0x00})),
              data(200, 0, 0, 0, false));
    // Flags 0x45 add the cadence field. Its value is 0, but because the field is present the
    // cadence now counts as reported, so the last argument turns true.
    EXPECT_EQ(merge_trainer_notification(readings, ibd({0x45, 0x00, 0x00, 0x00, 0x64, 0x00})),
              data(100, 0, 0, 0, true));
}

}  // namespace
}  // namespace pelmora::devices
