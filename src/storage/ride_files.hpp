// Each stored ride's activity file in the configuration folder's "rides" folder, named by its
// start and title, never replacing another file. Main thread.
#pragma once

#include "core/result.hpp"
#include "core/ride_record.hpp"
#include "core/ride_track.hpp"
#include "storage/config_dir.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace pelmora::storage {

// The folder of the ride files.
std::filesystem::path rides_folder(const ConfigLocation& location);

// The title as file-name characters: ASCII letters and digits, '-' and '_' kept, every other
// run of characters one '_', at most 60 characters; "Ride" when nothing is left.
std::string ride_file_title(std::string_view title);

// "2026-06-05_1830_Sweet_Spot.fit": the start on the ride's own clock, then the title.
std::string ride_file_name(const core::RideRecord& ride);

// The name the ride's file was written under, as kept with the ride; worked out from the ride
// for rides stored before the name was kept.
std::string ride_file_of(const core::RideRecord& ride);

// The name a ride's file would be written under now: `ride_file_of(ride)`, or with "-2",
// "-3"… when that is taken.
std::string free_ride_file_name(const ConfigLocation& location, const core::RideRecord& ride);

// Writes the ride's FIT file (flushed, then linked into place, so a crash leaves no partial
// file) under `ride_file_of(ride)`, or with "-2", "-3"… when that name is taken. The path
// written.
core::Result<std::filesystem::path> save_ride_file(
    const ConfigLocation& location, const core::RideRecord& ride, const core::RideTrack& track,
    const std::vector<core::RideDevice>& devices = {});

}  // namespace pelmora::storage
