// Semantic Versioning 2.0.0: the syntax, and the order the update check compares by. Plain
// values and free functions; any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::update {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // the dot-separated identifiers after "-"
    std::vector<std::string> build;        // the dot-separated identifiers after "+"

    bool operator==(const SemVer&) const = default;
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" exactly: no leading "v", no whitespace, no leading zeros
// in numbers, parts that fit 64 bits. `error` receives why a text is refused.
std::optional<SemVer> parse_semver(std::string_view text, std::string* error = nullptr);

std::string to_string(const SemVer& version);

// The order of Semantic Versioning 2.0.0 (pre-releases below their release, identifiers
// compared part by part), then, when everything else is equal, build metadata as the final
// tie-break: none is lowest, then identifiers part by part as for pre-releases, so that
// 0.1.3+2 is newer than 0.1.3+1. Equal only for the same text.
std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);

}  // namespace pelmora::update
