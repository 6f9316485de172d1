// One HTTPS request to the API with basic authentication, bounded in time and in what the
// answer may make us hold. Any thread.
#pragma once

#include "intervals/intervals_api.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmora::intervals {

struct HttpCall {
    std::string url;
    std::string key;
    std::chrono::milliseconds time_limit{};
    std::size_t max_body_bytes = 1024 * 1024;
    // When set: a POST whose multipart/form-data body has this file as its part `file`.
    std::optional<std::filesystem::path> file_part = std::nullopt;
};

struct HttpAnswer {
    long status = 0;
    std::string body;
    std::optional<std::chrono::seconds> retry_after;
};

// The answer, whatever its status, or the failure when none came ("Could not reach
// intervals.icu: …").
ApiResult<HttpAnswer> perform(const IntervalsSource& source, const HttpCall& call);

// What a non-2xx answer means: KeyRefused for 401/403, TryLater otherwise, with the server's
// reason when its body gives one.
ApiFailure failure_of(const HttpAnswer& answer);

}  // namespace pelmora::intervals
