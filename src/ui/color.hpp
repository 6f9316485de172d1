// Colours as the interface stores them: 8-bit sRGB, premultiplied by alpha in gamma space
// (each channel is the sRGB encoding of linear channel × alpha).
#pragma once

#include <cstdint>

struct ImVec4;

namespace pelmora::ui {

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    static constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {r, g, b, 255};
    }

    // This colour at alpha N (0-255), premultiplied.
    Color32 at_alpha(std::uint8_t alpha) const;
    // Linear channels and alpha multiplied by f (0-1), premultiplied.
    Color32 faded(float f) const;

    // This colour composited over an opaque background: the opaque colour it shows there.
    Color32 over(Color32 background) const;

    // The straight (not premultiplied) colour the toolkit blends with; composites to the
    // stored premultiplied colour wherever a channel fits.
    std::uint32_t to_imgui() const;
    ImVec4 to_imvec4() const;

    bool operator==(const Color32&) const = default;
};

}  // namespace pelmora::ui
