// What Torvel asks of Strava for a rider who authorized it: the authorization link, the token
// exchange and refresh, a ride's upload and its processing status. Each call blocks up to its
// time limit: call them from a background thread only. Never throws; the client secret and the
// tokens go only into the requests that need them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace pelmora::strava {

inline constexpr const char* kDefaultBaseUrl = "https://www.strava.com";
inline constexpr std::chrono::seconds kUploadTimeLimit{60};
inline constexpr std::chrono::seconds kRequestTimeLimit{15};

using TimePoint = std::chrono::system_clock::time_point;

// Where Strava lives (both /oauth/… and /api/v3/…) and whom to trust for it.
struct StravaSource {
    std::string base_url = kDefaultBaseUrl;
    // PEM certificates trusted besides the system's (a test's own CA on loopback).
    std::optional<std::string> extra_ca_file;
    std::chrono::milliseconds upload_time_limit = kUploadTimeLimit;
    std::chrono::milliseconds request_time_limit = kRequestTimeLimit;
};

// Strava itself unless `url_override` (TORVEL_STRAVA_URL) names another base; `ca_file` is
// TORVEL_STRAVA_CA_FILE. Empty texts count as unset.
StravaSource strava_source(const std::optional<std::string>& url_override,
                           const std::optional<std::string>& ca_file);

// The registered API application the requests speak for.
struct StravaApp {
    std::string client_id;
    std::string client_secret;
};

struct Tokens {
    std::string access_token;
    std::string refresh_token;
    std::int64_t expires_at = 0;  // seconds since 1970
    bool operator==(const Tokens&) const = default;
};

struct Athlete {
    std::string firstname;
    std::string lastname;
    bool operator==(const Athlete&) const = default;
};

// What a token request gives: the tokens, and the athlete for an authorization code.
struct Grant {
    Tokens tokens;
    std::optional<Athlete> athlete;
};

// Why a call did not succeed, and what that means for a queued upload.
struct Failure {
    enum class Kind {
        Unauthorized,  // 401/403: the tokens (or the application) are not accepted
        RateLimited,   // 429: nothing more until `retry_at`
        TryLater,      // offline, a time limit, a server error, any other answer
        Refused,       // Strava processed the file and will not make an activity of it
    };
    Kind kind = Kind::TryLater;
    std::string reason;
    std::optional<TimePoint> retry_at;
    bool operator==(const Failure&) const = default;
};

template <class T>
using Result = std::variant<T, Failure>;

// https://www.strava.com/oauth/authorize?client_id=…&redirect_uri=…&response_type=code&
// approval_prompt=auto&scope=activity:write,read&state=…
std::string authorize_url(const StravaSource& source, const std::string& client_id,
                          const std::string& redirect_uri, const std::string& state);

// POST /oauth/token with grant_type=authorization_code.
Result<Grant> exchange_code(const StravaSource& source, const StravaApp& app,
                            const std::string& code);
// POST /oauth/token with grant_type=refresh_token; the answer's refresh token replaces ours.
Result<Grant> refresh_tokens(const StravaSource& source, const StravaApp& app,
                             const std::string& refresh_token);

// An upload as Strava reports it: still processing, an activity, or an error.
struct UploadStatus {
    std::string upload_id;  // digits only
    std::optional<std::string> activity_id;
    std::optional<std::string> error;
    bool operator==(const UploadStatus&) const = default;
};

struct RideToSend {
    std::string ride_id;  // sent as external_id
    std::string title;    // sent as name
    std::filesystem::path fit_file;
};

// POST /api/v3/uploads: the FIT file with data_type=fit, name, trainer=1 and external_id.
Result<UploadStatus> start_upload(const StravaSource& source, const std::string& access_token,
                                  const RideToSend& ride);
// GET /api/v3/uploads/{id}.
Result<UploadStatus> upload_status(const StravaSource& source, const std::string& access_token,
                                   const std::string& upload_id);

// Strava's error for a file it already has ("… duplicate of activity 123").
bool is_duplicate_error(const std::string& error);
// The activity the duplicate error names, when it names one.
std::optional<std::string> duplicate_activity(const std::string& error);

// The start of the next 15-minute window of Strava's rate limit (they begin at :00, :15, :30
// and :45).
TimePoint next_quarter_hour(TimePoint now);

// The activity's page for the rider's browser.
std::string activity_page_url(const std::string& activity_id);

}  // namespace pelmora::strava
