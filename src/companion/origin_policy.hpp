// Which browser pages may open a companion connection. The companion app sends no Origin
// header; a page in the rider's browser always does, and may only connect when it was served
// by this very server (same scheme, host and port) under a local name (an IP literal,
// localhost or a .local name) — so neither a web page elsewhere, nor one reached through DNS
// rebinding, nor one served by another web server on this machine can drive a ride or read
// the rider's profiles. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmora::companion {

// `origin` is the Origin header (none when absent), `host` the Host header, `port` the one
// the server listens on.
bool origin_allowed(std::optional<std::string_view> origin, std::string_view host,
                    std::uint16_t port);

}  // namespace pelmora::companion
