// The copies the storage keeps of a file it could not use ("<name>.unreadable-<stamp>"),
// found beside the file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::testing {

std::vector<std::filesystem::path> kept_copies(const std::filesystem::path& file);

// Puts a folder in the way of every name a copy of `file` kept at `stamp` (yyyymmddThhmmssZ)
// could take (the storage tries the plain name and "-2" to "-100"), so that no copy can be
// made even though the folder still takes new files. kept_copies lists these folders too.
void block_kept_copy_names(const std::filesystem::path& file, const std::string& stamp);
// Takes them away again.
void unblock_kept_copy_names(const std::filesystem::path& file, const std::string& stamp);

}  // namespace pelmora::testing
