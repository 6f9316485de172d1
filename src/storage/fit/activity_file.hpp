// A finished ride as a FIT activity file: file id, timer events around pauses, one record per
// riding second, one lap per workout segment (one for other rides), the session with the
// stored ride's totals, and the activity. Any thread.
#pragma once

#include "core/ride_record.hpp"
#include "core/ride_track.hpp"

#include <string>
#include <vector>

namespace pelmora::storage::fit {

// `devices`: one device_info message each, in this order (the one that gave the power first).
std::string encode_activity(const core::RideRecord& ride, const core::RideTrack& track,
                            const std::vector<core::RideDevice>& devices = {});

}  // namespace pelmora::storage::fit
