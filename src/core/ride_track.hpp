// What a ride recorded second by second, beside its summary: one sample per riding second,
// the pauses on the wall clock, and for workouts where each segment began. The ride file is
// written from it. Plain value; main thread.
#pragma once

#include "core/device_role.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::core {

// Where a route ride was at a riding second: on the road's map and height.
struct RoutePlaceSample {
    double lat_deg = 0;
    double lon_deg = 0;
    float altitude_m = 0;

    bool operator==(const RoutePlaceSample&) const = default;
};

struct RideSample {
    std::uint32_t second = 0;  // riding time, whole seconds from the ride's start
    std::chrono::system_clock::time_point at;
    // Absent while the device is gone or silent.
    std::optional<std::uint16_t> power_w;
    std::optional<std::uint8_t> heart_rate_bpm;
    std::optional<std::uint8_t> cadence_rpm;
    float speed_mps = 0;
    float distance_m = 0;  // from the ride's start
    std::optional<float> grade_percent;
    std::optional<std::uint16_t> target_power_w;
    // On a route: the place (the ride file's position and altitude).
    std::optional<RoutePlaceSample> place{};

    bool operator==(const RideSample&) const = default;
};

// A device that gave readings during a ride; the ride file lists each one.
struct RideDevice {
    DeviceRole role = DeviceRole::Trainer;
    std::string name;
    std::uint32_t live_secs = 0;   // riding seconds it was live
    std::uint32_t power_secs = 0;  // riding seconds whose power it gave

    bool operator==(const RideDevice&) const = default;
};

struct RidePause {
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;

    bool operator==(const RidePause&) const = default;
};

struct RideTrack {
    std::chrono::system_clock::time_point started_at;
    std::vector<RideSample> samples;
    std::vector<RidePause> pauses;
    // Riding seconds at which each workout segment starts; empty for other rides.
    std::vector<std::uint32_t> segment_starts;
    // A ride along a route (a virtual ride in training logs) and the descent it rode; the
    // climb is the record's elevation gain.
    bool on_route = false;
    float descent_m = 0;

    bool operator==(const RideTrack&) const = default;
};

}  // namespace pelmora::core
