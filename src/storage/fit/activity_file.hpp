// A finished ride as a FIT activity file: file id, timer events around pauses, one record per
// riding second, one lap per workout segment (one for other rides), the session with the
// stored ride's totals, and the activity. Any thread.
#pragma once

#include "core/ride_record.hpp"
#include "core/ride_track.hpp"

#include <string>

namespace pelmora::storage::fit {

std::string encode_activity(const core::RideRecord& ride, const core::RideTrack& track);

}  // namespace pelmora::storage::fit
