// What a release manifest means for the running version: up to date, an optional update, a
// required one and why, or a version that cannot be read. Any thread.
#pragma once

#include "update/manifest/release_manifest.hpp"
#include "update/manifest/update_result.hpp"

#include <string_view>

namespace pelmora::update {

UpdateCheckResult judge_release(const ReleaseManifest& manifest, std::string_view current_version);

}  // namespace pelmora::update
