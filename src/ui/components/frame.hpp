// A framed area: fill, border and rounded corners drawn behind whatever the body lays out
// inside, with an inner margin. The frame's size follows its content (at least
// `min_content`); with a minimum width the body's region is exactly that wide, so full-width
// and right-aligned widgets stay inside the margins.
#pragma once

#include "ui/color.hpp"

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

// Places the next item so that an item `width` wide ends at the right edge of the region,
// on the current line.
void same_line_right(float width);

}  // namespace pelmora::ui
