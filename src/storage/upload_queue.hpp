// The rides waiting to go to the training services (intervals.icu, Strava), and those that
// went, kept in upload_queue.json in the settings folder so that nothing waiting is lost by a
// restart. One entry per ride, with a state per service: a failure never removes a ride, and
// each service's state moves on its own. Plain value; main thread. The clock is passed in.
#pragma once

#include "storage/config_dir.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::storage {

inline constexpr const char* kUploadQueueFileName = "upload_queue.json";

// The services' names as the queue file keeps them.
inline constexpr const char* kIntervalsService = "intervals.icu";
inline constexpr const char* kStravaService = "strava";

using TimePoint = std::chrono::system_clock::time_point;

enum class UploadState {
    Waiting,   // not sent yet, or sent and to be tried again (`reason` says why it failed)
    Uploaded,  // the service has it (`activity_id` when it named the activity)
    Refused,   // the service will never take this file: not tried again
};

struct ServiceUpload {
    UploadState state = UploadState::Waiting;
    unsigned failed_attempts = 0;
    // Why the last attempt failed (Waiting) or why the service refused the ride (Refused).
    std::optional<std::string> reason;
    std::optional<std::string> activity_id;
    // Not kept in the file: every waiting ride is due again at the next start.
    TimePoint next_attempt{};

    bool operator==(const ServiceUpload&) const = default;
};

struct QueuedUpload {
    std::string ride_id;
    std::string profile_id;  // whose account sends it
    std::string title;
    std::filesystem::path fit_file;  // the file's name in the rides folder
    std::map<std::string, ServiceUpload> services;

    const ServiceUpload* service(const std::string& name) const;
    bool operator==(const QueuedUpload&) const = default;
};

// After the n-th failure in a row (n from 1): 1, 5, 15, 60 minutes, then hourly.
std::chrono::minutes retry_delay(unsigned failed_attempts);

class UploadQueue {
  public:
    // The entries of upload_queue.json in `dir`, all waiting ones due now. The form written
    // before Strava (one intervals.icu state per ride) is read as that service's state. A file
    // that cannot be read is kept aside (with a warning) and the queue starts empty.
    static UploadQueue load(const std::filesystem::path& dir, const StorageHooks& hooks);

    // Writes upload_queue.json atomically; the error text when it could not.
    std::optional<std::string> save(const std::filesystem::path& dir,
                                    const StorageHooks& hooks) const;

    // Queues a ride for `service`, adding the ride when the queue does not hold it yet. False
    // when that service already had it (a ride is never sent twice to one service).
    bool add(const QueuedUpload& ride, const std::string& service, TimePoint now);
    const QueuedUpload* find(const std::string& ride_id) const;
    // The oldest ride of that rider waiting for `service` whose time has come.
    const QueuedUpload* next_due(const std::string& service, const std::string& profile_id,
                                 TimePoint now) const;
    // The earliest time a ride of that rider waiting for `service` is due.
    std::optional<TimePoint> next_attempt(const std::string& service,
                                          const std::string& profile_id) const;

    void mark_uploaded(const std::string& ride_id, const std::string& service,
                       std::optional<std::string> activity_id);
    // Keeps the ride waiting, counts the failure and sets its next attempt: `retry_at` when the
    // service named a time (a 429), else the schedule.
    void mark_failed(const std::string& ride_id, const std::string& service, std::string reason,
                     TimePoint now, std::optional<TimePoint> retry_at = std::nullopt);
    // The service will not take this ride: it is not tried again.
    void mark_refused(const std::string& ride_id, const std::string& service, std::string reason);
    // Every ride of that rider waiting for `service` is due now (a new key, a reconnection).
    void make_due(const std::string& service, const std::string& profile_id, TimePoint now);
    // Every waiting ride is due now (a start).
    void make_all_due(TimePoint now);

    const std::vector<QueuedUpload>& entries() const { return entries_; }

    std::string to_json_text() const;

  private:
    ServiceUpload* service_mut(const std::string& ride_id, const std::string& service);
    std::vector<QueuedUpload> entries_;
};

}  // namespace pelmora::storage
