// The release manifest the update check downloads, read strictly: one JSON object with the
// required keys in their types; unknown keys are ignored at every level. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmora::update {

struct LatestRelease {
    std::string version;
    std::optional<std::uint32_t> build;  // not used by the check
    std::string released_at;             // not parsed
    std::string download_url;
    std::optional<std::string> notes;
    bool required = false;

    bool operator==(const LatestRelease&) const = default;
};

struct ReleaseEntry {
    std::string version;
    std::string released_at;
    std::string download_url;

    bool operator==(const ReleaseEntry&) const = default;
};

struct ReleaseManifest {
    std::string app;  // read, not compared
    LatestRelease latest;
    std::optional<std::string> minimum_version;  // absent or null: no minimum
    std::vector<ReleaseEntry> releases;          // read, not used by the check

    bool operator==(const ReleaseManifest&) const = default;
};

struct ManifestError {
    std::string message;
    bool operator==(const ManifestError&) const = default;
};

// A larger body is refused before it is parsed (and the download stops there).
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

std::variant<ReleaseManifest, ManifestError> read_release_manifest(std::string_view body);

}  // namespace pelmora::update
