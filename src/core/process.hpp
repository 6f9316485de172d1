// Starting helper programs without a shell: looking them up in PATH and handing them one
// argument that nothing ever parses as a command line. Any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::core {

// The first executable `program` in the directories of `search_path` (PATH's form; empty
// entries are skipped, so the working directory is never searched).
std::optional<std::filesystem::path> find_on_path(const std::string& program,
                                                  const std::string& search_path);

// Starts `exe argument` with stdin on /dev/null and no other descriptor of ours beyond
// standard output and error, and does not wait for it; a thread of its
// own collects the exit so no zombie stays behind. Nothing when it started, else why not.
std::optional<std::string> spawn_detached(const std::filesystem::path& exe,
                                          const std::string& argument);
// The same with several arguments; `on_exit` (when set) is told on the collecting thread
// whether the program ended with status 0.
std::optional<std::string> spawn_detached(const std::filesystem::path& exe,
                                          std::vector<std::string> arguments,
                                          std::function<void(bool succeeded)> on_exit);

// Raises the soft limit on open descriptors to the hard limit. Call once at start.
void raise_descriptor_limit();

}  // namespace pelmora::core
