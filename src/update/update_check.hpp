// The release-manifest check and the download link: what the application asks of the
// release server and of the rider's browser.
#pragma once

#include "update/manifest/update_result.hpp"

#include <chrono>
#include <optional>
#include <string>

#ifndef TORVEL_VERSION
#error "TORVEL_VERSION is the project version of CMakeLists.txt (set by the torvel_update target)"
#endif

namespace pelmora::update {

// The version of this build.
inline constexpr const char* kCurrentVersion = TORVEL_VERSION;

// Connecting, sending and reading the response, all together.
inline constexpr std::chrono::seconds kRequestTimeLimit{8};

// Where the manifest is fetched from and whom to trust for it.
struct UpdateSource {
    std::string manifest_url;
    // PEM certificates trusted besides the system's (a test's own CA on loopback).
    std::optional<std::string> extra_ca_file;

    bool operator==(const UpdateSource&) const = default;
};

// The build's release server, unless `url_override` (TORVEL_UPDATE_URL) names another;
// `ca_file` is TORVEL_UPDATE_CA_FILE. Empty texts count as unset.
UpdateSource update_source(const std::optional<std::string>& url_override,
                           const std::optional<std::string>& ca_file);

// Fetches and judges the release manifest: one GET over HTTPS (redirects followed, the
// certificate verified), at most kRequestTimeLimit. Blocks: call it from a background
// thread only. Never throws; every failure is `Failed` with its text.
UpdateCheckResult check_for_update(const std::string& current_version, const UpdateSource& source);

// Asks the rider's browser to open an http:// or https:// link (xdg-open, looked up on
// `search_path`, started without a shell and not waited for). The error text, or nothing
// when the browser was asked.
std::optional<std::string> open_download_url(const std::string& url,
                                             const std::string& search_path);

}  // namespace pelmora::update
