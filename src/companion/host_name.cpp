/*
 * Reads the host name into a zeroed buffer whose last byte is never offered, so even a truncated
 * name ends properly.
 */
#include "companion/host_name.hpp"

#include "core/utf8.hpp"

#include <unistd.h>

#include <climits>

namespace pelmora::companion {

std::string companion_host_name() {
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "Pelmora";
    std::string name(buf);
    if (name.empty() || !core::is_utf8(name)) return "Pelmora";
    return name;
}

}  // namespace pelmora::companion
