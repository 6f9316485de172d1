// One HTTPS request to Strava, bounded in time and in what the answer may make us hold: a form
// post, a multipart post with the ride file, or a GET with the rider's bearer token. No
// redirects: a token must not travel anywhere else. Any thread.
#pragma once

#include "strava/strava_api.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::strava {

struct HttpRequest {
    std::string url;
    std::optional<std::string> bearer;
    // Sent url-encoded, or as the multipart parts beside `file_part`.
    std::vector<std::pair<std::string, std::string>> fields;
    // When set: a multipart/form-data post whose part `file` is this file.
    std::optional<std::filesystem::path> file_part;
    bool post = false;
    std::chrono::milliseconds time_limit{};
    std::size_t max_body_bytes = 256 * 1024;
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// The answer, whatever its status, or the failure when none came ("Could not reach Strava: …").
Result<HttpAnswer> perform(const StravaSource& source, const HttpRequest& request);

// What a non-2xx answer means (401/403 Unauthorized, 429 RateLimited without its time yet,
// anything else TryLater), with Strava's own words when its body gives some.
Failure failure_of(const HttpAnswer& answer);

// Printable ASCII only, bounded: the server's words go on screen and into the queue file.
std::string printable(std::string_view text, std::size_t max_chars = 160);

}  // namespace pelmora::strava
