// The Barlow font files embedded at build time (empty when they were not available).
#pragma once

#include <span>

namespace pelmora::ui {

extern const std::span<const unsigned char> barlow_medium_ttf;
extern const std::span<const unsigned char> barlow_black_ttf;

}  // namespace pelmora::ui
