// The application's side of the Health bridge. The Linux build has no HealthKit: the bridge
// reports Health data as unavailable.
#pragma once

namespace pelmora::health {

bool bridge_is_available();

}  // namespace pelmora::health
