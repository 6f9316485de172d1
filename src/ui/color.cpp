/*
 * Scales, blends and exports colours held as sRGB bytes. Dimming decodes each channel to linear
 * light, multiplies it there and encodes it again, while compositing and the export to the toolkit
 * work on the encoded bytes directly.
 */
#include "ui/color.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace pelmora::ui {
namespace {

float linear_from_srgb(std::uint8_t c) {
    const float s = c / 255.0f;
    return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t srgb_from_linear(float l) {
    l = std::clamp(l, 0.0f, 1.0f);
    const float s = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(s * 255.0f));
}

std::uint8_t scale(std::uint8_t c, float f) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(c * f, 0.0f, 255.0f)));
}

}  // namespace

// Reads r, g and b as opaque values and ignores the present alpha, so call it on an opaque colour.
// White at alpha 128 stores 188 per channel, more than its alpha.
Color32 Color32::at_alpha(std::uint8_t alpha) const {
    const float f = alpha / 255.0f;
    return {srgb_from_linear(linear_from_srgb(r) * f), srgb_from_linear(linear_from_srgb(g) * f),
            srgb_from_linear(linear_from_srgb(b) * f), alpha};
}

Color32 Color32::faded(float f) const {
    f = std::clamp(f, 0.0f, 1.0f);
    return {srgb_from_linear(linear_from_srgb(r) * f), srgb_from_linear(linear_from_srgb(g) * f),
            srgb_from_linear(linear_from_srgb(b) * f), scale(a, f)};
}

Color32 Color32::over(Color32 background) const {
    auto channel = [&](std::uint8_t c, std::uint8_t below) {
        // Adding 127 rounds the division to nearest. The cap matters because a channel may exceed
        // its alpha: 188 at alpha 128 over white gives 188 + 127 = 315, held to 255.
        return static_cast<std::uint8_t>(std::min(255, c + (below * (255 - a) + 127) / 255));
    };
    return {channel(r, background.r), channel(g, background.g), channel(b, background.b), 255};
}

std::uint32_t Color32::to_imgui() const {
    // Full transparency returns early because the division below would be by zero.
    if (a == 0) return 0;
    auto straight = [&](std::uint8_t c) {
        return static_cast<std::uint32_t>(std::min(255L, std::lround(c * 255.0f / a)));
    };
    return IM_COL32(straight(r), straight(g), straight(b), a);
}

ImVec4 Color32::to_imvec4() const {
    return ImGui::ColorConvertU32ToFloat4(to_imgui());
}

}  // namespace pelmora::ui
