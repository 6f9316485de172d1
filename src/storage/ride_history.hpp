// The ride history file, ride_history.json: every stored ride of every rider, newest first.
// Main thread; reads and writes are synchronous.
#pragma once

#include "core/ride_record.hpp"
#include "storage/config_dir.hpp"
#include "storage/rider_profile.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::storage {

inline constexpr std::size_t kRideHistoryLimit = 200;

// Writes the whole list atomically; the reason when it could not (the list stays in memory). A
// file there that cannot be used (or holds rides that cannot be read) is replaced only once a
// copy of it is kept; until then the save is refused with a warning.
std::optional<std::string> save_ride_history(const ConfigLocation& location,
                                             const std::vector<core::RideRecord>& rides);

// Reads the history (empty when there is none or it cannot be read; records that cannot be
// read are skipped, and the file is copied aside first). Rides without an owner are given to
// the active profile, and then the list is saved once.
std::vector<core::RideRecord> load_ride_history(const ConfigLocation& location,
                                                const RiderProfile& active_profile);

// Puts a finished ride first and drops whatever lies beyond the newest kRideHistoryLimit.
void add_newest_ride(std::vector<core::RideRecord>& rides, core::RideRecord ride);

}  // namespace pelmora::storage
