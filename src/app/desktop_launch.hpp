// Handing a folder or a link to the desktop (xdg-open on Linux): started without a shell and
// without waiting for it. Main thread.
#pragma once

#include <optional>
#include <string>

namespace pelmora::app {

// Starts `program target`, with `program` looked up in `search_path` (PATH's form). Nothing
// when it started, else why not. The child is reaped in the background.
std::optional<std::string> launch_detached(const std::string& program, const std::string& target,
                                           const std::string& search_path);

}  // namespace pelmora::app
