// One GET of the release manifest with libcurl. Any thread; blocks up to the time limit.
#pragma once

#include "update/update_check.hpp"

#include <string>
#include <variant>

namespace pelmora::update {

// The body of a 200 response of at most kMaxManifestBytes, or the failure to show: "Could
// not reach update server (…)", "Update server returned HTTP …" or, for a larger body,
// "Invalid update manifest (…)".
std::variant<std::string, Failed> download_manifest(const UpdateSource& source);

}  // namespace pelmora::update
