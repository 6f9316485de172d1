// Painting with the palette's colours as they are stored: premultiplied. The toolkit blends
// straight colours (source × alpha + destination × (1 − alpha)); a premultiplied colour with a
// channel above its alpha (ACCENT faded by 0.25 is (34, 117, 72, 64)) has no straight equal.
// Such a colour is painted in two passes over the same shape: black at the colour's alpha
// darkens what lies below, then the colour's channels are added, scaled by the shape's
// coverage, under an additive blend the renderer provides. Main thread only.
#pragma once

#include "ui/color.hpp"

#include <imgui.h>

#include <string_view>

namespace pelmora::ui {

// The renderer's draw callback that switches to the additive blend (source × alpha + destination)
// for the commands after it. Without one (no renderer, as in tests) colours are handed to the
// toolkit straight, as close as straight colours come.
void set_additive_blend_callback(ImDrawCallback callback);
bool premultiplied_painting();

namespace detail {
void begin_additive(ImDrawList* painter);
void end_additive(ImDrawList* painter);
}  // namespace detail

// Calls `draw` with the toolkit colour of each pass: once for an opaque colour, twice for a
// translucent one.
template <typename Draw>
void paint(ImDrawList* painter, Color32 colour, Draw&& draw) {
    if (colour.a == 255 || !premultiplied_painting()) {
        draw(colour.to_imgui());
        return;
    }
    if (colour == Color32{0, 0, 0, 0}) return;
    if (colour.a > 0) draw(IM_COL32(0, 0, 0, colour.a));
    if (colour.r == 0 && colour.g == 0 && colour.b == 0) return;
    detail::begin_additive(painter);
    draw(IM_COL32(colour.r, colour.g, colour.b, 255));
    detail::end_additive(painter);
}

// The toolkit's shapes and text in a stored colour.
void fill_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, Color32 colour, float rounding = 0,
               ImDrawFlags flags = 0);
void stroke_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, Color32 colour, float rounding,
                 float thickness, ImDrawFlags flags = 0);
void fill_circle(ImDrawList* painter, ImVec2 centre, float radius, Color32 colour, int segments);
void stroke_circle(ImDrawList* painter, ImVec2 centre, float radius, Color32 colour, int segments,
                   float thickness);
void stroke_line(ImDrawList* painter, ImVec2 a, ImVec2 b, Color32 colour, float thickness);
// Strokes the painter's current path (and clears it), like PathStroke.
void stroke_path(ImDrawList* painter, Color32 colour, ImDrawFlags flags, float thickness);
void paint_text(ImDrawList* painter, ImFont* font, float size, ImVec2 at, Color32 colour,
                std::string_view text, float wrap_width = 0);

}  // namespace pelmora::ui
