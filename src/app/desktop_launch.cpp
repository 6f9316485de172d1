#include "app/desktop_launch.hpp"

#include "core/process.hpp"

namespace pelmora::app {

std::optional<std::string> launch_detached(const std::string& program, const std::string& target,
                                           const std::string& search_path) {
    const auto exe = core::find_on_path(program, search_path);
    if (!exe) return program + " was not found";
    return core::spawn_detached(*exe, target);
}

}  // namespace pelmora::app
