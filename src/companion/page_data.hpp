// The companion page as built into the program (generated from src/companion/page at build
// time): the whole page with its style and script inline, the Content-Security-Policy that
// lets exactly those run, and the icon.
#pragma once

#include <span>
#include <string_view>

namespace pelmora::companion {

extern const std::string_view kPageHtml;
extern const std::string_view kPagePolicy;
extern const std::span<const unsigned char> kPageIconPng;

}  // namespace pelmora::companion
