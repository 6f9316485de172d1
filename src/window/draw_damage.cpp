#include "window/draw_damage.hpp"

#include <cmath>
#include <cstring>

namespace pelmora::window {
namespace {

// Triangles this close together are drawn as one region: a digit's glyphs, a chart's line.
constexpr float kJoinGap = 16.0f;
// Linear filtering and anti-aliasing reach a little past a triangle's corners.
constexpr float kPad = 1.0f;

std::uint64_t bits(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return (std::uint64_t{x} << 32) | y;
}

// A quick multiply-rotate hash, finished so that nearby inputs land far apart.
struct Hasher {
    std::uint64_t h = 0;
    void add(std::uint64_t v) { h = ((h << 5) | (h >> 59)) ^ v, h *= 0x9E3779B97F4A7C15ull; }
    std::uint64_t finish() const {
        std::uint64_t z = h;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

DamageRect united(const DamageRect& a, const DamageRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool near(const DamageRect& a, const DamageRect& b) {
    return a.x0 <= b.x1 + kJoinGap && b.x0 <= a.x1 + kJoinGap && a.y0 <= b.y1 + kJoinGap &&
           b.y0 <= a.y1 + kJoinGap;
}

void join_into(std::vector<DamageRect>& rects, const DamageRect& r) {
    for (auto& existing : rects) {
        if (near(existing, r)) {
            existing = united(existing, r);
            return;
        }
    }
    rects.push_back(r);
}

// Joins regions that came to touch, then the pairs that waste the least area until few
// enough remain.
void settle(std::vector<DamageRect>& rects, std::size_t max_rects) {
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < rects.size() && !joined; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if (!near(rects[i], rects[j])) continue;
                rects[i] = united(rects[i], rects[j]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
                break;
            }
        }
    }
    while (rects.size() > max_rects) {
        std::size_t best_i = 0, best_j = 1;
        float best_waste = INFINITY;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const float waste =
                    united(rects[i], rects[j]).area() - rects[i].area() - rects[j].area();
                if (waste < best_waste) best_waste = waste, best_i = i, best_j = j;
            }
        }
        rects[best_i] = united(rects[best_i], rects[best_j]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(best_j));
    }
}

}  // namespace

std::optional<std::vector<DamageRect>> DrawDamage::update(const ImDrawData& frame) {
    current_.clear();
    Hasher order;
    // What the draw callbacks so far have made of the renderer's state (blending, …): a
    // triangle drawn under another state shows other pixels, though its vertices are the
    // same. The renderer sets its own state up once per frame, not per list, and again at
    // each reset callback.
    std::uint64_t state = 0;
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        const ImDrawList& list = *frame.CmdLists[n];
        order.add(reinterpret_cast<std::uintptr_t>(&list));
        // Each vertex is hashed once; quads and anti-aliased edges share theirs.
        vertex_keys_.resize(static_cast<std::size_t>(list.VtxBuffer.Size));
        for (int v = 0; v < list.VtxBuffer.Size; ++v) {
            const ImDrawVert& vert = list.VtxBuffer[v];
            Hasher h;
            h.add(bits(vert.pos.x, vert.pos.y));
            h.add(bits(vert.uv.x, vert.uv.y));
            h.add(vert.col);
            vertex_keys_[static_cast<std::size_t>(v)] = h.h;
        }
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                state = 0;
                continue;
            }
            if (cmd.UserCallback) {
                // Its effect is unknown here; the commands after it are keyed by it.
                Hasher h{state};
                h.add(reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
                h.add(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
                state = h.finish();
                continue;
            }
            const ImVec4 clip = cmd.ClipRect;
            Hasher command;
            command.add(state);
            command.add(bits(clip.x, clip.y));
            command.add(bits(clip.z, clip.w));
            command.add(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
            const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
            const std::uint64_t* keys = vertex_keys_.data() + cmd.VtxOffset;
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                Hasher h = command;
                DamageRect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
                for (int k = 0; k < 3; ++k) {
                    const ImDrawVert& v = vtx[idx[i + k]];
                    h.add(keys[idx[i + k]]);
                    box.x0 = std::min(box.x0, v.pos.x);
                    box.y0 = std::min(box.y0, v.pos.y);
                    box.x1 = std::max(box.x1, v.pos.x);
                    box.y1 = std::max(box.y1, v.pos.y);
                }
                box = {std::max(box.x0 - kPad, clip.x), std::max(box.y0 - kPad, clip.y),
                       std::min(box.x1 + kPad, clip.z), std::min(box.y1 + kPad, clip.w)};
                if (!(box.x0 < box.x1 && box.y0 < box.y1)) continue;  // clipped away: draws nothing
                current_.push_back({h.finish(), box});
            }
        }
    }

    const bool comparable = valid_ && order.finish() == last_order_ &&
                            frame.DisplaySize.x == last_size_.x &&
                            frame.DisplaySize.y == last_size_.y;
    std::optional<std::vector<DamageRect>> result;
    if (comparable) {
        std::vector<DamageRect> rects;
        for_each_changed([&](const DamageRect& bounds) { join_into(rects, bounds); });
        settle(rects, kMaxRects);
        const DamageRect display{frame.DisplayPos.x, frame.DisplayPos.y,
                                 frame.DisplayPos.x + frame.DisplaySize.x,
                                 frame.DisplayPos.y + frame.DisplaySize.y};
        float area = 0;
        for (auto& r : rects) {
            // Whole pixels, inside the display.
            r = {std::max(std::floor(r.x0), display.x0), std::max(std::floor(r.y0), display.y0),
                 std::min(std::ceil(r.x1), display.x1), std::min(std::ceil(r.y1), display.y1)};
            area += r.area();
        }
        if (area <= kFullShare * display.area()) result = std::move(rects);
    }
    std::swap(last_, current_);
    last_order_ = order.finish();
    last_size_ = frame.DisplaySize;
    valid_ = true;
    return result;
}

// Triangles that may draw differently from the last frame: those without an equal one in
// the other frame, duplicates counted, and those now drawn after one they used to be drawn
// before. Each current triangle takes the earliest unmatched equal one of the last frame, so
// equal triangles keep their order among themselves. Walking the current frame, a match
// that used to come before an earlier match has moved behind something: its bounds are
// damaged. Every pair that swapped then has a member damaged, and where they overlap lies
// within the bounds of each. Not the fewest triangles (that takes a longest increasing
// run), but linear.
template <class Visit>
void DrawDamage::for_each_changed(Visit&& visit) {
    std::size_t capacity = 16;
    while (capacity < 2 * last_.size()) capacity *= 2;
    const std::size_t mask = capacity - 1;
    slots_.assign(capacity, Slot{});
    next_.assign(last_.size(), kNone);
    // The slot of `key`, or the empty one where it would go. Only the last frame's keys are
    // added: the table is sized for them, and a current key it lacks matches nothing anyway.
    const auto find = [&](std::uint64_t key, bool add) -> Slot& {
        // Key 0 marks an empty slot; a real 0 is folded onto 1, a harmless collision.
        key = key ? key : 1;
        for (std::size_t i = key & mask;; i = (i + 1) & mask) {
            if (slots_[i].key == key) return slots_[i];
            if (slots_[i].key == 0) {
                if (add) slots_[i].key = key;
                return slots_[i];
            }
        }
    };
    for (std::uint32_t i = 0; i < last_.size(); ++i) {
        Slot& slot = find(last_[i].key, true);
        if (slot.head == kNone) {
            slot.head = i;
        } else {
            next_[slot.tail] = i;
        }
        slot.tail = i;
    }
    // Once taken, a triangle's link is not followed again; it marks the triangle as matched.
    constexpr std::uint32_t kMatched = kNone - 1;
    std::uint32_t latest = 0;  // the latest last-frame position matched so far
    for (const auto& t : current_) {
        Slot& slot = find(t.key, false);
        const std::uint32_t was = slot.head;
        if (was == kNone) {
            visit(t.bounds);
            continue;
        }
        slot.head = next_[was];
        next_[was] = kMatched;
        if (was < latest) visit(t.bounds);
        latest = std::max(latest, was);
    }
    for (std::uint32_t i = 0; i < last_.size(); ++i) {
        if (next_[i] != kMatched) visit(last_[i].bounds);
    }
}

}  // namespace pelmora::window
