// What the devices tell the ride at one moment: the ride reads its sensors through this value
// alone, so it runs in tests without a radio. Plain values; main thread.
#pragma once

#include "devices/parsers/supported_ranges.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::app {

struct Readings {
    // 0 while the device is gone or silent; `*_live` says whether they are the rider's.
    float power_w = 0;
    float cadence_rpm = 0;
    float speed_kmh = 0;
    std::uint16_t heart_rate_bpm = 0;
    bool trainer_live = false;
    bool hr_live = false;
    // The trainer's running distance, when it reports one.
    std::optional<float> trainer_distance_m;
    // `power_w` is a live power meter's (not the trainer's).
    bool power_meter_live = false;
    // `cadence_rpm` is a live power meter's or cadence sensor's (not the trainer's).
    bool cadence_live = false;
    // A cadence sensor is live (its cadence is used when the power meter gives none).
    bool cadence_sensor_live = false;

    // The live trainer reports a cadence of its own (not every trainer does).
    bool trainer_cadence = false;

    bool power_live() const { return trainer_live || power_meter_live; }
    // `cadence_rpm` comes from a live device that reports one: a 0 then means legs at rest.
    bool cadence_known() const { return cadence_live || (trainer_live && trainer_cadence); }
};

// What the connected trainer can hold. A range absent means none was reported.
struct TrainerAbility {
    bool connected = false;
    bool controllable = true;
    std::optional<devices::PowerRange> power;
    std::optional<devices::InclinationRange> inclination;

    // A target given now is a target the trainer holds.
    bool can_hold() const { return connected && controllable; }
    bool operator==(const TrainerAbility&) const = default;
};

}  // namespace pelmora::app
