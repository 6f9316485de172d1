// The computer's name as the companion sees it (hello message, service instance). Any thread.
#pragma once

#include <string>

namespace pelmora::companion {

// The host name, or "Pelmora" when it cannot be read or is not valid UTF-8.
std::string companion_host_name();

}  // namespace pelmora::companion
