// What the program's web clients (the release check, intervals.icu) share: libcurl set up once
// per process, a handle that speaks only HTTPS with the server's certificate and name checked,
// a time limit, no signals and the program's user agent, and the system's CA bundle with
// another CA file added (tests trust a CA of their own this way). Any thread; one handle per
// request.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pelmora::https {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using Handle = std::unique_ptr<CURL, CurlDeleter>;

// A handle with the shared settings; none when libcurl could not make one. libcurl's own words
// for a failure go to `error`, which holds CURL_ERROR_SIZE characters and outlives the handle.
Handle secure_handle(std::chrono::milliseconds time_limit, char* error);

// What a transfer came to: libcurl's code and the HTTP status (0 when no answer came).
struct Outcome {
    CURLcode code = CURLE_OK;
    long status = 0;
};

// Runs the transfer trusting the system's CAs and, when given, the CAs of `extra_ca_file` as
// well ("adds" rather than "replaces"). None, with nothing sent, when that file cannot be read.
std::optional<Outcome> perform(CURL* handle, const std::optional<std::string>& extra_ca_file);

}  // namespace pelmora::https
