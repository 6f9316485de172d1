// What every service's upload link does alike with the one upload queue: when its next
// attempt is due, queuing a stored ride, which file names may go out, and the line a
// history card shows. Main thread.
#pragma once

#include "core/ride_record.hpp"
#include "storage/rider_profile.hpp"
#include "storage/upload_queue.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::app {

// Whether the service sends this rider's rides now.
using SendsFor = std::function<bool(const storage::RiderProfile&)>;

// How long until the service's earliest attempt for a rider it sends for (0 when one is
// late already); none when nothing waits.
std::optional<std::chrono::milliseconds> next_upload_due_in(
    const storage::UploadQueue& queue, const std::string& service,
    const std::vector<storage::RiderProfile>& profiles, const SendsFor& sends,
    storage::TimePoint now);

// Queues a stored ride for the service (its file by name only); true when it was added.
bool queue_ride_for(storage::UploadQueue& queue, const std::string& service,
                    const core::RideRecord& ride, const storage::RiderProfile& rider,
                    const std::filesystem::path& fit_file, storage::TimePoint now);

// Only a file of the rides folder goes out, whatever the queue file says.
bool names_a_ride_file(const std::filesystem::path& name);

// The ride's state for the service, none when it was never queued there.
const storage::ServiceUpload* service_upload(const storage::UploadQueue& queue,
                                             const std::string& service,
                                             const std::string& ride_id);

// "Uploaded to Strava", "Strava refused the ride: …", "Waiting for Strava", "Waiting for
// Strava — offline" or "Waiting for Strava — {reason}", for the service as it is `named`.
std::optional<std::string> service_upload_line(const storage::UploadQueue& queue,
                                               const std::string& service, std::string_view named,
                                               const std::string& ride_id);

}  // namespace pelmora::app
