// The companion page's link as the Settings page shows it: the address a phone opens, and
// the whole link with the pairing token (drawn as a QR code only, never spelled out).
#pragma once

#include <string>

namespace pelmora::app {

struct CompanionPageLink {
    std::string address;  // "http://192.168.1.20:9377"
    std::string url;      // "http://192.168.1.20:9377/#pair=<token>"
};

}  // namespace pelmora::app
