// A ride handed over whole at its end (or recovered after a crash): its summary for the
// history and its seconds for the ride file. Plain value.
#pragma once

#include "core/ride_record.hpp"
#include "core/ride_track.hpp"
#include "core/route/ghost.hpp"

#include <optional>
#include <vector>

namespace pelmora::app {

struct FinishedRide {
    core::RideRecord record;
    core::RideTrack track;
    // The devices that gave its readings, the one that gave the power first (not kept by
    // checkpoints: a recovered ride's file names none).
    std::vector<core::RideDevice> devices = {};
    // A route ridden the whole way (its first lap): the route and its splits, to race again.
    std::optional<core::RouteGhost> route_ghost = {};
};

}  // namespace pelmora::app
