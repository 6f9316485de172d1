// Widgets painted from shapes: dots, avatars, the heart-rate ring, zone bars, banners.
#include "ui/components.hpp"

#include "ui/palette.hpp"
#include "ui/widget_math.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {

// Allocates a w × h rectangle in the layout and returns its corners.
std::pair<ImVec2, ImVec2> allocate(float w, float h) {
    // The corner has to be read first, because the Dummy moves the cursor on.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(w, h));
    return {min, ImVec2(min.x + w, min.y + h)};
}

Color32 tone_color(core::CueTone tone) {
    switch (tone) {
        case core::CueTone::encourage:
            return POWER_ORANGE;
        case core::CueTone::ease:
            return CADENCE_CYAN;
        case core::CueTone::cadence:
            return ZONE_YELLOW;
        case core::CueTone::hr_zone:
            return HR_RED;
    }
    // Covers a value outside the enumerators; the switch has no default.
    return POWER_ORANGE;
}

}  // namespace

void status_dot(bool connected, bool pulse) {
    // The square is the same size with or without the halo, so a change of state does not shift
    // what stands beside it. The largest circle, radius 6.5, fits within its half side of 7.
    auto [min, max] = allocate(14, 14);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
    if (connected && pulse) {
        fill_circle(dl, c, 6.5f, ACCENT.faded(0.25f), 24);
        stroke_circle(dl, c, 5.5f, ACCENT.faded(0.5f), 24, 1.0f);
    }
    fill_circle(dl, c, 3.5f, (connected ? ACCENT : TEXT_MUTED), 16);
}

// The diameter and the font size follow the width alone, so the box is expected to be square. In a
// box 100 wide the initials are 42 px.
void paint_avatar(ImDrawList* painter, ImVec2 min, ImVec2 max, std::string_view initials,
                  unsigned avatar) {
    const float w = max.x - min.x;
    const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
    fill_circle(painter, c, w / 2, avatar_color(avatar), 48);
    paint_text_centred(painter, c, initials, font_black(0.42f * w), WHITE);
}

void paint_hr_ring(ImDrawList* painter, ImVec2 min, ImVec2 max, bool show_zone, Color32 color,
                   float percent) {
    const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
    // The stroke is 6 px wide and reaches 3 px past this radius. In a box 100 wide that is 42 + 3
    // = 45, inside the half side of 50.
    const float r = 0.42f * (max.x - min.x);
    stroke_circle(painter, c, r, SURFACE, 64, 6.0f);
    const RingSweep ring = hr_ring_sweep(percent);
    // Point k of the arc. It starts at minus a quarter turn, the top, and runs clockwise because
    // screen y grows downwards. With a sweep of pi in 4 segments, point 2 is at the right and
    // point 4 at the bottom.
    auto at = [&](int k) {
        const float a = -std::numbers::pi_v<float> / 2 + ring.sweep * k / ring.segments;
        return ImVec2(c.x + r * std::cos(a), c.y + r * std::sin(a));
    };
    // Each segment joins two neighbouring points, so the last one ends at `at(segments)`. With no
    // segments nothing is drawn and the division in `at` never runs.
    for (int i = 0; i < ring.segments; ++i) stroke_line(painter, at(i), at(i + 1), color, 6.0f);
    if (show_zone) {
        paint_text_centred(painter, c, fmt::format("Z{}", hr_ring_zone(percent)), font_medium(16),
                           color);
    }
}

void zone_bar(Color32 a, Color32 b, Color32 c, float fraction) {
    // Measured before the allocation, while the cursor is still where the bar begins.
    const float width = ImGui::GetContentRegionAvail().x;
    auto [min, max] = allocate(width, 6);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    fill_rect(dl, min, max, SURFACE, 3);
    const ZoneBarRuns runs = zone_bar_runs(fraction, width);
    // Every run extends to the same end and differs only in its start, so later colours cover the
    // tail of earlier ones. Painting them in another order would hide the later zones.
    auto run = [&](float from, Color32 colour) {
        fill_rect(dl, ImVec2(min.x + from, min.y), ImVec2(min.x + runs.end, max.y), colour, 3);
    };
    if (runs.end > 0) run(0, a);
    if (runs.has_b) run(runs.b_start, b);
    if (runs.has_c) run(runs.c_start, c);
}

void coach_flash(std::string_view message, core::CueTone tone, float age_secs) {
    const float e = coach_flash_opacity(age_secs);
    // Returning before the allocation means a faded-out cue takes up no height in the layout.
    if (e <= 0) return;
    const Color32 colour = tone_color(tone);
    auto [min, max] = allocate(ImGui::GetContentRegionAvail().x, 52);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The fade multiplies each part's own opacity: at e = 0.5 the panel is at 0.46 and the border
    // at 0.425.
    fill_rect(dl, min, max, SURFACE.faded(0.92f * e), 10);
    stroke_rect(dl, min, max, colour.faded(0.85f * e), 10, 1.5f);
    paint_text_centred(dl, ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2), message,
                       font_black(22), colour.faded(e));
}

void profile_header_bar(std::string_view workout_name) {
    auto [min, max] = allocate(ImGui::GetContentRegionAvail().x, 36);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    fill_rect(dl, min, max, ACCENT, 8);
    const std::string text = fmt::format("POWER PROFILE  \u2022  {}", workout_name);
    const FontChoice font = font_medium(14);
    ImFont* baked = resolve_font(font);
    // Measures with the resolved font directly, without making it current; the 0 turns wrapping
    // off. Text 14 px high starts 11 px below the top of the 36 px bar.
    const ImVec2 size = baked->CalcTextSizeA(font.size, FLT_MAX, 0, text.c_str());
    paint_text(dl, baked, font.size, ImVec2(min.x + 16, (min.y + max.y - size.y) / 2), WHITE, text);
}

void connection_badge(std::string_view device_label, bool connected) {
    // Without full width the minimum width is 0, so `framed` runs the body unrestricted and the
    // badge shrinks to its content.
    const FrameStyle style = card_frame({.fill = WINDOW_BG,
                                         .rounding = 6,
                                         .margin_x = 8,
                                         .margin_y = 4,
                                         .border = Color32{42, 46, 54, 153},
                                         .full_width = false});
    framed(style, [&] {
        status_dot(connected, true);
        // Valid only directly after status_dot, whose reserved square is then the last item.
        const float dot_top = ImGui::GetItemRectMin().y;
        ImGui::SameLine(0, 6);
        // Centre the small text on the 14 px dot.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, dot_top + 1));
        label(fmt::format("{} {}", device_label, connected ? "CONNECTED" : "OFFLINE"),
              font_medium(10), connected ? ACCENT : TEXT_MUTED);
    });
}

void live_chart_card_header(std::string_view title, Color32 title_color, std::string_view caption,
                            const LayoutMetrics& metrics) {
    label(title, font_black(metrics.chart_title_size), title_color);
    // Saved now because the caption, placed further down, is aligned to it.
    const float title_bottom = ImGui::GetItemRectMax().y;
    const FontChoice font{FontFamily::Proportional, metrics.caption_size};
    ImFont* baked = resolve_font(font);
    // The end pointer is passed because the view may not be terminated.
    const ImVec2 size = baked->CalcTextSizeA(font.size, FLT_MAX, 0, caption.data(),
                                             caption.data() + caption.size());
    same_line_right(size.x);
    // Sit the caption on the title's bottom edge.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, title_bottom - size.y - 4));
    label(caption, font, TEXT_MUTED);
}

void nav_page(const char* id, float max_width, const std::function<void()>& body) {
    // A zero size takes the rest of the panel. EndChild must be called whatever BeginChild
    // returns, so the result is not tested.
    ImGui::BeginChild(id, ImVec2(0, 0), false, ImGuiWindowFlags_None);
    limit_width(max_width, body);
    ImGui::EndChild();
}

void spinner(float radius, Color32 colour) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(2 * radius, 2 * radius));
    // The angle comes from the clock, so no state is kept between frames. At 6 radians a second a
    // turn takes about 1.05 s, and the arc of 4.5 radians covers about 258 degrees.
    const float t = static_cast<float>(ImGui::GetTime());
    const ImVec2 c(p.x + radius, p.y + radius);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathArcTo(c, radius - 1.5f, t * 6.0f, t * 6.0f + 4.5f, 24);
    stroke_path(dl, colour, 0, 2.0f);
}

void limit_width(float max_width, const std::function<void()>& body) {
    const float avail = ImGui::GetContentRegionAvail().x;
    // No limit, or one the region already meets, needs no table: a limit of 900 in a region 700
    // wide runs the body as it is.
    if (max_width <= 0 || max_width >= avail) {
        body();
        return;
    }
    // A one-column table is how the toolkit narrows the region its widgets fill.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(0, 0));
    // The body is skipped when the table reports that it is not visible, so callers cannot count
    // on it having run. EndTable belongs only to the successful case.
    if (ImGui::BeginTable("##limit", 1, ImGuiTableFlags_None, ImVec2(max_width, 0))) {
        ImGui::TableSetupColumn("##c", ImGuiTableColumnFlags_WidthFixed, max_width);
        ImGui::TableNextColumn();
        // Popped once the cell is open, so tables inside the body get the usual padding. The other
        // branch pops it too, keeping the style stack balanced.
        ImGui::PopStyleVar();
        body();
        ImGui::EndTable();
    } else {
        ImGui::PopStyleVar();
    }
}

}  // namespace pelmora::ui
