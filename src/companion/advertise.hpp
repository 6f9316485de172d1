// The DNS-SD advertisement of the companion service ("_pelmora._tcp") through the Avahi
// daemon. Failures are logged as warnings; the server runs either way. Server thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pelmora::companion {

inline constexpr const char* kServiceTypeShort = "_pelmora._tcp";

// Registers the service under `instance_name`; the returned handle keeps the registration
// alive (empty when advertising failed).
std::shared_ptr<void> advertise_service(const std::string& instance_name, std::uint16_t port);

}  // namespace pelmora::companion
