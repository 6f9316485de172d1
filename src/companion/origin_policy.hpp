// Which browser pages may open a companion connection. The companion app sends no Origin
// header; a page in the rider's browser always does, and may only connect when it was served
// by this very machine under a local name (an IP literal, localhost or a .local name) — so
// neither a web page elsewhere nor one reached through DNS rebinding can drive a ride or
// read the rider's profiles. Any thread.
#pragma once

#include <optional>
#include <string_view>

namespace pelmora::companion {

// `origin` is the Origin header (none when absent), `host` the Host header.
bool origin_allowed(std::optional<std::string_view> origin, std::string_view host);

}  // namespace pelmora::companion
