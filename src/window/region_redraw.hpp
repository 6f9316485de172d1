// Redrawing one damaged region of a frame over what the framebuffer already shows: the
// partial presenter's step, shared with the check that regions come out as whole frames do.
// Main thread only, with the window's GL context current and the renderer set up.
#pragma once

#include "window/draw_damage.hpp"

#include <imgui.h>

namespace pelmora::window {

// A rectangle in framebuffer pixels, origin at the top left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
};

// A damaged region in whole framebuffer pixels, inside the framebuffer.
PixelRect to_pixels(const DamageRect& r, const ImDrawData& data, int fb_w, int fb_h);

// Clears `region` of the bound framebuffer to black and draws `frame` clipped to it. Returns
// the pixels it redrew (empty when the region lies outside the framebuffer).
PixelRect redraw_region(ImDrawData& frame, const DamageRect& region, int fb_w, int fb_h);

}  // namespace pelmora::window
