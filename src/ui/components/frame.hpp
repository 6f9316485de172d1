// A framed area: fill, border and rounded corners drawn behind whatever the body lays out
// inside, with an inner margin. The frame's size follows its content (at least
// `min_content`); with a minimum width the body's region is exactly that wide, so full-width
// and right-aligned widgets stay inside the margins.
#pragma once

#include "ui/color.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

#include <functional>

namespace pelmora::ui {

struct FrameStyle {
    Color32 fill;
    float rounding = 0;
    float margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
    float border_width = 0;
    Color32 border;
    ImVec2 min_content{0, 0};
};

void framed(const FrameStyle& style, const std::function<void()>& body);

// The rounded cards of the pages (settings, hero and dashboard cards, ride setup, About, the
// connection badges): the same margin left and right and the same on top and bottom.
struct CardLook {
    Color32 fill = PANEL_BG;
    float rounding = 14;
    float margin_x = 18;
    float margin_y = 16;
    float border_width = 1;
    Color32 border = BORDER;
    // As wide as the region (less the margins), or at least `min_width` of content.
    bool full_width = true;
    float min_width = 0;
    float min_height = 0;  // of content
};
FrameStyle card_frame(const CardLook& look);

// Places the next item so that an item `width` wide ends at the right edge of the region,
// on the current line.
void same_line_right(float width);

}  // namespace pelmora::ui
