// The latest trainer readings of one notification task, and how each notification merges
// into them. Pure; owned by one trainer notification task.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/central.hpp"
#include "devices/parsers/crank_cadence.hpp"

#include <optional>

namespace pelmora::devices {

struct TrainerMetrics {
    float power_w = 0;
    float cadence_rpm = 0;
    float speed_kmh = 0;
    float distance_m = 0;
    bool has_cadence = false;  // some notification of this trainer carried a cadence
};

struct TrainerReadings {
    TrainerMetrics metrics;
    CrankCadenceState crank;  // shared by Cycling Power and CSC notifications
};

// Merges one notification; returns the event to send when it carried a usable reading.
// Fitness Machine Status, control-point indications and other characteristics give nothing.
std::optional<event::TrainerData> merge_trainer_notification(TrainerReadings& readings,
                                                             const central::Notification& n);

}  // namespace pelmora::devices
