// The copies the storage keeps of a file it could not use ("<name>.unreadable-<stamp>"),
// found beside the file.
#pragma once

#include <filesystem>
#include <vector>

namespace pelmora::testing {

std::vector<std::filesystem::path> kept_copies(const std::filesystem::path& file);

}  // namespace pelmora::testing
