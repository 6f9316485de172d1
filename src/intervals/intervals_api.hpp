// What Torvel asks of intervals.icu with the rider's personal API key: check the key, upload a
// ride file, fetch the planned workouts. Each call blocks up to its time limit: call them from
// a background thread only. Never throws; the key goes only into the request's authentication.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pelmora::intervals {

inline constexpr const char* kDefaultBaseUrl = "https://intervals.icu";
// Connecting, sending and reading the response, all together.
inline constexpr std::chrono::seconds kUploadTimeLimit{30};
inline constexpr std::chrono::seconds kRequestTimeLimit{8};

// Where the API lives and whom to trust for it.
struct IntervalsSource {
    std::string base_url = kDefaultBaseUrl;
    // PEM certificates trusted besides the system's (a test's own CA on loopback).
    std::optional<std::string> extra_ca_file;
    std::chrono::milliseconds upload_time_limit = kUploadTimeLimit;
    std::chrono::milliseconds request_time_limit = kRequestTimeLimit;
};

// intervals.icu itself unless `url_override` (TORVEL_INTERVALS_URL) names another base;
// `ca_file` is TORVEL_INTERVALS_CA_FILE. Empty texts count as unset.
IntervalsSource intervals_source(const std::optional<std::string>& url_override,
                                 const std::optional<std::string>& ca_file);

// Why a call did not succeed, and what that means for a queued upload.
struct ApiFailure {
    enum class Kind {
        KeyRefused,  // 401 or 403: nothing more is sent with this key
        TryLater,    // offline, a time limit, a server error, 429, any other answer
    };
    Kind kind = Kind::TryLater;
    std::string reason;
    // A 429's Retry-After, in seconds (bounded to a day).
    std::optional<std::chrono::seconds> retry_after;

    bool operator==(const ApiFailure&) const = default;
};

struct Athlete {
    std::string id;
    std::string name;
    bool operator==(const Athlete&) const = default;
};

struct Uploaded {
    // The new activity's id when the answer named one (letters and digits only).
    std::optional<std::string> activity_id;
    bool operator==(const Uploaded&) const = default;
};

// One planned workout as the calendar gives it; `zwo` is the decoded file, still unchecked.
struct PlannedEvent {
    std::string id;
    std::string date;  // YYYY-MM-DD of start_date_local
    std::string name;
    std::string zwo;
    bool operator==(const PlannedEvent&) const = default;
};

template <class T>
using ApiResult = std::variant<T, ApiFailure>;

// GET /api/v1/athlete/0.
ApiResult<Athlete> check_key(const IntervalsSource& source, const std::string& key);

// POST /api/v1/athlete/0/activities?name=…&external_id=… with the file as the multipart part
// `file`. A 2xx answer is success, whatever its body.
ApiResult<Uploaded> upload_ride(const IntervalsSource& source, const std::string& key,
                                const std::string& title, const std::string& ride_id,
                                const std::filesystem::path& fit_file);

// GET /api/v1/athlete/0/events for workouts from `oldest` to `newest` (YYYY-MM-DD), as .zwo.
// Events without a usable file are left out; at most kMaxPlannedEvents are taken.
inline constexpr std::size_t kMaxPlannedEvents = 64;
ApiResult<std::vector<PlannedEvent>> fetch_planned(const IntervalsSource& source,
                                                   const std::string& key,
                                                   const std::string& oldest,
                                                   const std::string& newest);

// The activity's page for the rider's browser.
std::string activity_page_url(const std::string& activity_id);

}  // namespace pelmora::intervals
