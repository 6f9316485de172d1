#include "ui/components/frame.hpp"

#include "ui/components.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace pelmora::ui {

void framed(const FrameStyle& style, const std::function<void()>& body) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Content goes to channel 1; the background is painted on channel 0 once its size is known.
    ImDrawListSplitter splitter;
    splitter.Split(dl, 2);
    splitter.SetCurrentChannel(dl, 1);
    ImGui::BeginGroup();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + style.margin_left, origin.y + style.margin_top));
    ImGui::BeginGroup();
    // The frame's content is a layout of its own: it must not take the text baseline of
    // taller widgets that stand beside the frame on the same line.
    ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset = 0;
    if (style.min_content.y > 0) {
        // Reserve the minimum height without pushing the content down.
        const ImVec2 start = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(1, style.min_content.y));
        ImGui::SetCursorScreenPos(start);
    }
    if (style.min_content.x > 0) {
        limit_width(style.min_content.x, body);
    } else {
        body();
    }
    ImGui::EndGroup();
    const ImVec2 inner_max = ImGui::GetItemRectMax();
    const ImVec2 max(std::max(inner_max.x, origin.x + style.margin_left + style.min_content.x) +
                         style.margin_right,
                     std::max(inner_max.y, origin.y + style.margin_top + style.min_content.y) +
                         style.margin_bottom);
    splitter.SetCurrentChannel(dl, 0);
    fill_rect(dl, origin, max, style.fill, style.rounding);
    if (style.border_width > 0) {
        // Strokes are centred on the path: inset by half the width to stay inside the frame.
        const float h = style.border_width / 2;
        stroke_rect(dl, ImVec2(origin.x + h, origin.y + h), ImVec2(max.x - h, max.y - h),
                    style.border, style.rounding, style.border_width);
    }
    splitter.Merge(dl);
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(max.x - origin.x, max.y - origin.y));
    ImGui::EndGroup();
}

FrameStyle card_frame(const CardLook& look) {
    FrameStyle s;
    s.fill = look.fill;
    s.rounding = look.rounding;
    s.margin_left = s.margin_right = look.margin_x;
    s.margin_top = s.margin_bottom = look.margin_y;
    s.border_width = look.border_width;
    s.border = look.border;
    const float width = look.full_width
                            ? std::max(1.0f, ImGui::GetContentRegionAvail().x - 2 * look.margin_x)
                            : look.min_width;
    s.min_content = ImVec2(width, look.min_height);
    return s;
}

void same_line_right(float width) {
    ImGui::SameLine();
    const float x = ImGui::GetContentRegionMax().x - width;
    if (x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
}

}  // namespace pelmora::ui
