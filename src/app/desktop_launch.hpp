// Handing a folder or a link to the desktop (xdg-open on Linux): started without a shell and
// without waiting for it. Main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pelmora::app {

// Starts `program target`, with `program` looked up in `search_path` (PATH's form). Nothing
// when it started, else why not. The child is reaped in the background.
std::optional<std::string> launch_detached(const std::string& program, const std::string& target,
                                           const std::string& search_path);

// The file's `file://` address, every byte but letters, digits, "-._~/" percent-encoded.
std::string file_uri(const std::filesystem::path& file);

// Shows the file selected in the desktop's file manager where it offers that (the
// FileManager1 D-Bus interface, asked through dbus-send), else opens its folder with xdg-open.
// Nothing when a program started, else why not; the fallback runs once the first has failed.
std::optional<std::string> show_file_in_folder(const std::filesystem::path& file,
                                               const std::string& search_path);

}  // namespace pelmora::app
