// A ride handed over whole at its end (or recovered after a crash): its summary for the
// history and its seconds for the ride file. Plain value.
#pragma once

#include "core/ride_record.hpp"
#include "core/ride_track.hpp"

namespace pelmora::app {

struct FinishedRide {
    core::RideRecord record;
    core::RideTrack track;
};

}  // namespace pelmora::app
