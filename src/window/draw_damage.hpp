// Which parts of the window a frame actually changes, found by comparing its triangles with
// the previous frame's. A ride redraws four times a second, but most of those frames only
// change a number or two; drawing and presenting just those regions spares a software
// renderer from shading the whole window each time.
//
// Main thread only, like the rest of the drawing.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora::window {

// A region in ImGui's display coordinates (those of the draw data's clip rectangles).
struct DamageRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    float area() const { return (x1 - x0) * (y1 - y0); }
    bool operator==(const DamageRect&) const = default;
};

class DrawDamage {
  public:
    // Fewer, larger regions beat many small ones: each costs a pass over the whole frame.
    static constexpr std::size_t kMaxRects = 6;
    // Past this share of the display, drawing everything is as cheap.
    static constexpr float kFullShare = 0.6f;

    // Compares `frame` with the frame of the last call. Returns the regions whose pixels
    // may differ (empty when nothing changed), or nullopt when the whole display has to be
    // drawn: the first frame, after `invalidate`, on a new display size or when windows
    // changed their order.
    std::optional<std::vector<DamageRect>> update(const ImDrawData& frame);

    // The next update reports the whole display (the window was exposed, resized, …).
    void invalidate() { valid_ = false; }

  private:
    struct Triangle {
        std::uint64_t key;
        DamageRect bounds;
    };

    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    // The last frame's triangles with one key, not yet matched, in draw order: a list
    // threaded through `next_`.
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t head = kNone;
        std::uint32_t tail = kNone;
    };

    template <class Visit>
    void for_each_changed(Visit&& visit);

    std::vector<Triangle> last_;
    std::vector<Triangle> current_;
    std::vector<std::uint64_t> vertex_keys_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> next_;
    std::uint64_t last_order_ = 0;
    ImVec2 last_size_{0, 0};
    bool valid_ = false;
};

// Draws `frame` clipped to `rect`: every command's clip rectangle is narrowed to it for the
// duration of `draw`, then restored.
template <class Draw>
void draw_clipped(ImDrawData& frame, const DamageRect& rect, Draw&& draw) {
    std::vector<ImVec4> saved;
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        for (auto& cmd : frame.CmdLists[n]->CmdBuffer) {
            saved.push_back(cmd.ClipRect);
            cmd.ClipRect =
                ImVec4(std::max(cmd.ClipRect.x, rect.x0), std::max(cmd.ClipRect.y, rect.y0),
                       std::min(cmd.ClipRect.z, rect.x1), std::min(cmd.ClipRect.w, rect.y1));
        }
    }
    draw(frame);
    std::size_t i = 0;
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        for (auto& cmd : frame.CmdLists[n]->CmdBuffer) cmd.ClipRect = saved[i++];
    }
}

}  // namespace pelmora::window
