#include "ui/premultiplied.hpp"

#include <vector>

namespace pelmora::ui {
namespace {

ImDrawCallback additive_blend = nullptr;

}  // namespace

void set_additive_blend_callback(ImDrawCallback callback) {
    additive_blend = callback;
}

bool premultiplied_painting() {
    return additive_blend != nullptr;
}

namespace detail {

void begin_additive(ImDrawList* painter) {
    painter->AddCallback(additive_blend, nullptr);
}

void end_additive(ImDrawList* painter) {
    painter->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    // The toolkit drops a channel's trailing commands that hold no triangles when it merges
    // table columns and split channels, callbacks included: a shape painted last in a table
    // cell would lose its reset and leave the next cell blending additively. A triangle of
    // no area, out of sight, keeps the command after the reset from being empty.
    const ImVec2 nowhere(-1e5f, -1e5f);
    painter->PrimReserve(3, 3);
    for (int i = 0; i < 3; ++i) {
        painter->PrimWriteIdx(static_cast<ImDrawIdx>(painter->_VtxCurrentIdx));
        painter->PrimWriteVtx(nowhere, ImGui::GetFontTexUvWhitePixel(), IM_COL32(0, 0, 0, 0));
    }
}

}  // namespace detail

void fill_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, Color32 colour, float rounding,
               ImDrawFlags flags) {
    paint(painter, colour, [&](ImU32 c) { painter->AddRectFilled(min, max, c, rounding, flags); });
}

void stroke_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, Color32 colour, float rounding,
                 float thickness, ImDrawFlags flags) {
    paint(painter, colour,
          [&](ImU32 c) { painter->AddRect(min, max, c, rounding, flags, thickness); });
}

void fill_circle(ImDrawList* painter, ImVec2 centre, float radius, Color32 colour, int segments) {
    paint(painter, colour, [&](ImU32 c) { painter->AddCircleFilled(centre, radius, c, segments); });
}

void stroke_circle(ImDrawList* painter, ImVec2 centre, float radius, Color32 colour, int segments,
                   float thickness) {
    paint(painter, colour,
          [&](ImU32 c) { painter->AddCircle(centre, radius, c, segments, thickness); });
}

void stroke_line(ImDrawList* painter, ImVec2 a, ImVec2 b, Color32 colour, float thickness) {
    paint(painter, colour, [&](ImU32 c) { painter->AddLine(a, b, c, thickness); });
}

void stroke_path(ImDrawList* painter, Color32 colour, ImDrawFlags flags, float thickness) {
    // Each pass strokes the same points; the path is cleared only after the last one.
    const std::vector<ImVec2> points(painter->_Path.Data,
                                     painter->_Path.Data + painter->_Path.Size);
    painter->PathClear();
    paint(painter, colour, [&](ImU32 c) {
        painter->AddPolyline(points.data(), static_cast<int>(points.size()), c, flags, thickness);
    });
}

void paint_text(ImDrawList* painter, ImFont* font, float size, ImVec2 at, Color32 colour,
                std::string_view text, float wrap_width) {
    paint(painter, colour, [&](ImU32 c) {
        painter->AddText(font, size, at, c, text.data(), text.data() + text.size(), wrap_width);
    });
}

}  // namespace pelmora::ui
