/*
 * Works out when a service should next try an upload, puts rides in the shared queue and words
 * their state for a history card. Nothing is kept here: the caller passes in the queue, and the
 * current time where it matters. The `service` key picks out one service's state, so the same ride
 * can be uploaded to one and still wait for another.
 */
#include "app/uploads/upload_schedule.hpp"

#include <algorithm>

namespace pelmora::app {

std::optional<std::chrono::milliseconds> next_upload_due_in(
    const storage::UploadQueue& queue, const std::string& service,
    const std::vector<storage::RiderProfile>& profiles, const SendsFor& sends,
    storage::TimePoint now) {
    std::optional<storage::TimePoint> earliest;
    for (const auto& rider : profiles) {
        // A rider the service does not send for is left out, so a ride of theirs that still waits
        // sets no wake-up time.
        if (!sends(rider)) continue;
        const auto at = queue.next_attempt(service, rider.id);
        if (at && (!earliest || *at < *earliest)) earliest = at;
    }
    if (!earliest) return std::nullopt;
    // The cast drops fractions of a millisecond, and a time already past gives a negative wait
    // that is raised to 0: an attempt due in 250 ms gives 250, one 3 s late gives 0.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*earliest - now);
    return std::max(wait, std::chrono::milliseconds(0));
}

bool queue_ride_for(storage::UploadQueue& queue, const std::string& service,
                    const core::RideRecord& ride, const storage::RiderProfile& rider,
                    const std::filesystem::path& fit_file, storage::TimePoint now) {
    storage::QueuedUpload upload;
    upload.ride_id = ride.id;
    upload.profile_id = rider.id;
    upload.title = ride.title;
    // Only the last part of the path is kept, "rides/a.fit" becoming "a.fit", which is the form
    // names_a_ride_file accepts.
    upload.fit_file = fit_file.filename();
    return queue.add(upload, service, now);
}

bool names_a_ride_file(const std::filesystem::path& name) {
    // A name equal to its own filename() has no folder part: "a.fit" passes, while "../a.fit" is
    // compared with "a.fit" and fails. The empty name, "." and ".." equal their own filename(), so
    // they need tests of their own.
    return name == name.filename() && !name.empty() && name != "." && name != "..";
}

const storage::ServiceUpload* service_upload(const storage::UploadQueue& queue,
                                             const std::string& service,
                                             const std::string& ride_id) {
    const storage::QueuedUpload* ride = queue.find(ride_id);
    return ride ? ride->service(service) : nullptr;
}

std::optional<std::string> service_upload_line(const storage::UploadQueue& queue,
                                               const std::string& service, std::string_view named,
                                               const std::string& ride_id) {
    const storage::ServiceUpload* upload = service_upload(queue, service, ride_id);
    if (upload == nullptr) return std::nullopt;
    const std::string name(named);
    switch (upload->state) {
        case storage::UploadState::Uploaded:
            return "Uploaded to " + name;
        case storage::UploadState::Refused:
            return name + " refused the ride: " + upload->reason.value_or("");
        // Waiting leaves the switch because its line depends on the reason: none gives the bare
        // text, one that starts with "Could not reach" is shortened to offline, and another is
        // quoted whole.
        case storage::UploadState::Waiting:
            break;
    }
    if (!upload->reason) return "Waiting for " + name;
    // The transfer's own words for a network that is not there.
    if (upload->reason->rfind("Could not reach", 0) == 0) {
        return "Waiting for " + name + " \u2014 offline";
    }
    return "Waiting for " + name + " \u2014 " + *upload->reason;
}

}  // namespace pelmora::app
