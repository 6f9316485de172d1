// The machine's IPv4 addresses and the connection hint shown to the rider for connecting the
// companion app by hand. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::companion {

inline constexpr std::uint16_t kCompanionPort = 9377;

// Dotted-decimal IPv4 addresses, the one the default route uses first, no loopback, no
// duplicates. Never fails; may be empty.
std::vector<std::string> local_ipv4_addresses();

// "ws://{address}:9377" for each address joined by "  ·  "; without an address the loopback
// one with the note "(no network is up)".
std::string companion_connection_hint();
std::string connection_hint_for(const std::vector<std::string>& addresses);

}  // namespace pelmora::companion
