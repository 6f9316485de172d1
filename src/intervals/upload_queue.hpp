// The rides waiting to go to intervals.icu, and those that went, kept in upload_queue.json in
// the settings folder so that nothing waiting is lost by a restart. A failure never removes a
// ride; only a 2xx answer marks it uploaded. Plain value; main thread. The clock is passed in.
#pragma once

#include "intervals/intervals_api.hpp"
#include "storage/config_dir.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::intervals {

inline constexpr const char* kUploadQueueFileName = "upload_queue.json";

using TimePoint = std::chrono::system_clock::time_point;

struct QueuedUpload {
    std::string ride_id;
    std::string profile_id;  // whose key sends it
    std::string title;
    std::filesystem::path fit_file;  // the file's name in the rides folder
    bool uploaded = false;
    unsigned failed_attempts = 0;
    std::optional<std::string> last_error;
    std::optional<std::string> activity_id;
    // Not kept in the file: every waiting ride is due again at the next start.
    TimePoint next_attempt{};

    bool operator==(const QueuedUpload&) const = default;
};

// After the n-th failure in a row (n from 1): 1, 5, 15, 60 minutes, then hourly.
std::chrono::minutes retry_delay(unsigned failed_attempts);

class UploadQueue {
  public:
    // The entries of upload_queue.json in `dir`, all waiting ones due now. A file that cannot
    // be read is kept aside (with a warning) and the queue starts empty.
    static UploadQueue load(const std::filesystem::path& dir, const storage::StorageHooks& hooks);

    // Writes upload_queue.json atomically; the error text when it could not.
    std::optional<std::string> save(const std::filesystem::path& dir,
                                    const storage::StorageHooks& hooks) const;

    // Queues a ride unless the queue holds it already; true when it was added.
    bool add(QueuedUpload upload);
    const QueuedUpload* find(const std::string& ride_id) const;
    // The oldest waiting ride of that rider whose time has come.
    const QueuedUpload* next_due(const std::string& profile_id, TimePoint now) const;
    // The earliest time a waiting ride of that rider is due.
    std::optional<TimePoint> next_attempt(const std::string& profile_id) const;

    void mark_uploaded(const std::string& ride_id, std::optional<std::string> activity_id);
    // Keeps the ride, counts the failure and sets its next attempt: the Retry-After of a 429
    // when given, else the schedule.
    void mark_failed(const std::string& ride_id, const ApiFailure& failure, TimePoint now);
    // Every waiting ride of that rider is due now (a new key, a restart of the queue).
    void make_due(const std::string& profile_id, TimePoint now);

    const std::vector<QueuedUpload>& entries() const { return entries_; }

    std::string to_json_text() const;

  private:
    QueuedUpload* find_mut(const std::string& ride_id);
    std::vector<QueuedUpload> entries_;
};

}  // namespace pelmora::intervals
