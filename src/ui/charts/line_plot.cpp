/*
 * Collects what a plot shows, then paints it in one pass. Each builder call that adds data or a
 * marker also widens the x or y range, so by the time draw runs the ranges cover everything given.
 * draw adds a margin, fixes one Mapping from data to pixels and hands it to the grid, the lines
 * and the hover code, which therefore agree on positions. Later steps paint over earlier ones:
 * grid, marks, lines, horizontal and vertical lines, points, and the cursor's values last.
 */
#include "ui/charts/line_plot.hpp"

#include "ui/components.hpp"

#include "ui/fonts.hpp"
#include "ui/item_probe.hpp"
#include "ui/palette.hpp"
#include "ui/premultiplied.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace pelmora::ui::charts {
namespace {

// Auto-fitted ranges keep a little air around the data, as plots usually do.
constexpr double kMargin = 0.05;
// Serves both for measuring and for painting, so the fit checks hold for what is drawn.
constexpr float kLabelSize = 11;

// Carries data values to screen pixels. Screen y grows downwards, so y is measured up from max.y:
// with a range of 0 to 200 on pixels 100 to 300, the value 50 lands at 300 - 0.25 * 200 = 250.
// Both spans must be above zero since they are divisors; with_margin sees to that in draw.
struct Mapping {
    Range x, y;
    ImVec2 min, max;

    ImVec2 operator()(double px, double py) const {
        return {static_cast<float>(min.x + (px - x.min) / x.span() * (max.x - min.x)),
                static_cast<float>(max.y - (py - y.min) / y.span() * (max.y - min.y))};
    }
};

std::string tick_text(double v, double step) {
    if (step >= 1) return fmt::format("{:.0f}", v);
    // Just enough decimals to tell neighbouring ticks apart: a step of 0.1 gives one, 0.01 gives
    // two.
    const int decimals = static_cast<int>(std::ceil(-std::log10(step)));
    return fmt::format("{:.{}f}", v, decimals);
}

// Holds references only, so the functions must outlive it; draw passes its own members for the
// length of one call.
struct AxisTexts {
    const TickText& x;
    const ValueText& y;
};

// An empty function tests false and falls back to the plain number.
std::string axis_text(const ValueText& custom, double v, double step) {
    return custom ? custom(v) : tick_text(v, step);
}

std::string axis_text(const TickText& custom, double v, double step) {
    return custom ? custom(v, step) : tick_text(v, step);
}

// Grid lines are labelled at the finest of their levels whose lines are at least this far
// apart: values close enough to crowd each other stay unwritten.
constexpr float kMinLabelSpacingY = 28;
// Wider than the vertical spacing because these values stand side by side, where the length of the
// text counts and not its height.
constexpr float kMinLabelSpacingX = 72;

// Relies on levels running from fine to coarse, as grid_levels builds them. With a span of 100
// over 500 pixels, step 10 lies 50 pixels apart: enough for the y axis (28), but the x axis (72)
// moves on to step 100. Zero means no level is wide enough and the axis stays without values.
double label_step(const std::vector<GridLevel>& levels, double span, float pixels, float least) {
    for (const GridLevel& level : levels) {
        if (level.step / span * pixels >= least) return level.step;
    }
    return 0;
}

// The multiples of `step` within the range, each exact (no "-0" from rounding).
template <typename Each>
void each_multiple(const Range& r, double step, Each each) {
    // Counts whole multiples instead of adding `step` repeatedly, so rounding errors do not build
    // up along the axis. For a minimum of -11 and step 10 it starts at ceil(-1.1) = -1, which is
    // -10.
    for (double k = std::ceil(r.min / step); k * step <= r.max; k += 1) {
        const double v = k == 0 ? 0.0 : k * step;
        each(v);
    }
}

// Draws every level's lines, faded by its strength, but writes values for a single step per axis.
// Without `x_numbers` the x levels are empty, which removes the vertical grid lines together with
// their values.
void draw_grid(ImDrawList* dl, const Mapping& m, bool x_numbers, const AxisTexts& texts) {
    // The grid stays subdued; the values on it must still read against the background.
    const Color32 grid = SURFACE_RAISED;
    ImFont* font = resolve_font(FontChoice{FontFamily::Proportional, kLabelSize});
    const float w = m.max.x - m.min.x, h = m.max.y - m.min.y;
    const std::vector<GridLevel> x_levels =
        x_numbers ? grid_levels(m.x, w) : std::vector<GridLevel>{};
    for (const GridLevel& level : x_levels) {
        const Color32 c = grid.faded(level.strength);
        each_multiple(m.x, level.step, [&](double v) {
            const float sx = m(v, 0).x;
            stroke_line(dl, ImVec2(sx, m.min.y), ImVec2(sx, m.max.y), c, 1.0f);
        });
    }
    if (const double step = label_step(x_levels, m.x.span(), w, kMinLabelSpacingX); step > 0) {
        each_multiple(m.x, step, [&](double v) {
            const std::string text = axis_text(texts.x, v, step);
            const float sx = m(v, 0).x;
            // A value that would run off the plot's right edge is left out.
            if (sx + 2 + font->CalcTextSizeA(kLabelSize, FLT_MAX, 0, text.c_str()).x > m.max.x) {
                return;
            }
            paint_text(dl, font, kLabelSize, ImVec2(sx + 2, m.max.y - kLabelSize - 2),
                       kAxisLabelColour, text);
        });
    }
    const std::vector<GridLevel> y_levels = grid_levels(m.y, h);
    for (const GridLevel& level : y_levels) {
        const Color32 c = grid.faded(level.strength);
        each_multiple(m.y, level.step, [&](double v) {
            const float sy = m(0, v).y;
            stroke_line(dl, ImVec2(m.min.x, sy), ImVec2(m.max.x, sy), c, 1.0f);
        });
    }
    if (const double step = label_step(y_levels, m.y.span(), h, kMinLabelSpacingY); step > 0) {
        each_multiple(m.y, step, [&](double v) {
            const float sy = m(0, v).y;
            // A value too close to the top would be cut off there.
            if (sy - kLabelSize - 1 < m.min.y) return;
            paint_text(dl, font, kLabelSize, ImVec2(m.min.x + 3, sy - kLabelSize - 1),
                       kAxisLabelColour, axis_text(texts.y, v, step));
        });
    }
}

// Screen points of a series, dropping points that would land on the pixel column of the one
// before: a long history draws no more segments than the plot is wide.
std::vector<ImVec2> screen_points(const Points& points, const Mapping& m) {
    std::vector<ImVec2> out;
    // Only a first guess at the capacity: a steep series may keep more points than this, and the
    // vector then grows.
    out.reserve(
        std::min<std::size_t>(points.size(), 2 * static_cast<std::size_t>(m.max.x - m.min.x) + 2));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ImVec2 p = m(points[i].first, points[i].second);
        const bool last = i + 1 == points.size();
        // A point goes only when it is within a pixel of the last kept one in both directions, so
        // a narrow spike survives. The last point is always kept, so the line reaches its end.
        if (!out.empty() && !last && std::fabs(p.x - out.back().x) < 1.0f &&
            std::fabs(p.y - out.back().y) < 1.0f) {
            continue;
        }
        out.push_back(p);
    }
    return out;
}

void shade_below(ImDrawList* dl, const std::vector<ImVec2>& pts, float base, Color32 colour) {
    // Trapezoids meet edge to edge; anti-aliased edges would show as seams between them.
    const ImDrawListFlags flags = dl->Flags;
    dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    paint(dl, colour, [&](ImU32 c) {
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            // Corners run round the trapezoid from the base under the left point, over the two
            // line points, to the base under the right one.
            dl->AddQuadFilled(ImVec2(pts[i].x, base), pts[i], pts[i + 1],
                              ImVec2(pts[i + 1].x, base), c);
        }
    });
    // The flags belong to the window's shared draw list, so whatever is drawn next needs them back
    // as they were.
    dl->Flags = flags;
}

// The cursor's column: a hairline, a dot on each named line and their values in a tooltip.
void draw_hover(ImDrawList* dl, const Mapping& m, const std::vector<HoverSeries>& series,
                const ValueText& x_text, const ValueText& y_text) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (mouse.x < m.min.x || mouse.x > m.max.x || mouse.y < m.min.y || mouse.y > m.max.y) return;
    // The rectangle test alone would also pass with another window lying over the plot. The flag
    // keeps the values showing while an item is held with the mouse.
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return;
    const double per_pixel = m.x.span() / std::max(1.0f, m.max.x - m.min.x);
    const double x = m.x.min + (mouse.x - m.min.x) * per_pixel;
    // The reach is four pixels turned into data units: a span of 300 over 600 pixels gives 0.5 per
    // pixel and a reach of 2.
    const std::vector<HoverValue> values = values_at(series, x, 4 * per_pixel);
    if (values.empty()) return;
    // The hairline snaps to the first series' sample and not to the mouse, so it matches the x in
    // the tooltip. Other series' dots stand at their own nearest samples.
    const float sx = m(values.front().x, 0).x;
    stroke_line(dl, ImVec2(sx, m.min.y), ImVec2(sx, m.max.y), kAxisLabelColour, 1.0f);
    for (const HoverValue& v : values) fill_circle(dl, m(v.x, v.y), 3.5f, v.colour, 12);
    ImGui::BeginTooltip();
    // A step of 1 makes tick_text write no decimals.
    label(x_text ? x_text(values.front().x) : tick_text(values.front().x, 1), font_medium(12),
          TEXT_MUTED);
    for (const HoverValue& v : values) {
        const std::string value = y_text ? y_text(v.y) : tick_text(v.y, 1);
        label(v.name.empty() ? value : fmt::format("{}  {}", v.name, value), font_medium(14),
              v.colour);
    }
    ImGui::EndTooltip();
}

}  // namespace

LinePlot::LinePlot(std::string id, float height) : id_(std::move(id)), height_(height) {}

LinePlot& LinePlot::include_x(double x) {
    x_.include(x);
    return *this;
}

LinePlot& LinePlot::include_y(double y) {
    y_.include(y);
    return *this;
}

LinePlot& LinePlot::x_text(ValueText ticks, ValueText x_hover) {
    // The wrapper drops the step. An empty `ticks` must stay an empty TickText: wrapped, it would
    // test as set, and calling it would throw.
    x_ticks_ =
        ticks ? TickText([t = std::move(ticks)](double v, double) { return t(v); }) : TickText();
    x_hover_ = std::move(x_hover);
    return *this;
}

LinePlot& LinePlot::x_text(TickText ticks, ValueText x_hover) {
    x_ticks_ = std::move(ticks);
    x_hover_ = std::move(x_hover);
    return *this;
}

LinePlot& LinePlot::y_text(ValueText ticks) {
    y_ticks_ = std::move(ticks);
    return *this;
}

LinePlot& LinePlot::line(Points points, Color32 color, float width, bool shade_below,
                         std::string name) {
    // The ranges are read here because `points` is moved away below.
    for (const auto& [x, y] : points) {
        x_.include(x);
        y_.include(y);
    }
    // A shaded area reaches down to zero, so zero is on the axis.
    if (shade_below) y_.include(0);
    lines_.push_back({std::move(points), color, width, shade_below, std::move(name)});
    return *this;
}

LinePlot& LinePlot::hline(std::string name, double y, Color32 color, float width) {
    y_.include(y);
    hlines_.push_back({std::move(name), y, color, width});
    return *this;
}

LinePlot& LinePlot::vline(double x, Color32 color, float width) {
    x_.include(x);
    vlines_.push_back({x, color, width});
    return *this;
}

// A single mark is enough to switch off the numbered x grid for the whole plot.
LinePlot& LinePlot::x_mark(double x, std::string text) {
    x_.include(x);
    x_marks_.emplace_back(x, std::move(text));
    return *this;
}

LinePlot& LinePlot::point(std::string name, double x, double y, float radius, Color32 color) {
    x_.include(x);
    y_.include(y);
    points_.push_back({std::move(name), x, y, radius, color});
    return *this;
}

void LinePlot::draw() {
    // Read before Dummy, which reserves the space and moves the cursor past it.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    ImGui::Dummy(ImVec2(width, height_));
    note_item(id_);
    const ImVec2 max(min.x + width, min.y + height_);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    fill_rect(dl, min, max, WINDOW_BG, 4);
    // Keeps lines and texts inside the plot. It is paired with the pop at the end, so a return
    // added in between would leave the clip in place.
    dl->PushClipRect(min, max, true);

    // with_margin works on copies, so the collected ranges stay as they were. A plot without data
    // gets 0 to 1 on both axes.
    const Mapping m{with_margin(x_, kMargin), with_margin(y_, kMargin), min, max};
    draw_grid(dl, m, x_marks_.empty(), AxisTexts{x_ticks_, y_ticks_});
    ImFont* font = resolve_font(FontChoice{FontFamily::Proportional, kLabelSize});
    for (const auto& [x, text] : x_marks_) {
        const float sx = m(x, 0).x;
        stroke_line(dl, ImVec2(sx, min.y), ImVec2(sx, max.y), SURFACE_RAISED, 1.0f);
        paint_text(dl, font, kLabelSize, ImVec2(sx + 2, max.y - kLabelSize - 2), kAxisLabelColour,
                   text);
    }
    for (const Line& l : lines_) {
        const std::vector<ImVec2> pts = screen_points(l.points, m);
        // A series of one point draws no line, yet it is still offered to the cursor below.
        if (pts.size() < 2) continue;
        if (l.shade) {
            // Only y is used from this mapping; the x of 0 may lie outside the plot.
            const float base = std::clamp(m(0, 0).y, min.y, max.y);
            shade_below(dl, pts, base, l.color.faded(0.18f));
        }
        paint(dl, l.color, [&](ImU32 c) {
            dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), c, 0, l.width);
        });
    }
    for (const HLine& h : hlines_) {
        const float sy = m(0, h.y).y;
        stroke_line(dl, ImVec2(min.x, sy), ImVec2(max.x, sy), h.color, h.width);
        paint_text(dl, font, kLabelSize,
                   ImVec2(max.x - 6 - font->CalcTextSizeA(kLabelSize, FLT_MAX, 0, h.name.c_str()).x,
                          sy - kLabelSize - 2),
                   h.color, h.name);
    }
    for (const VLine& v : vlines_) {
        const float sx = m(v.x, 0).x;
        stroke_line(dl, ImVec2(sx, min.y), ImVec2(sx, max.y), v.color, v.width);
    }
    for (const Point& p : points_) {
        fill_circle(dl, m(p.x, p.y), p.radius, p.color, 16);
    }
    // Entries point into `lines_`, which must not change until draw_hover returns.
    std::vector<HoverSeries> series;
    for (const Line& l : lines_) {
        if (!l.name.empty()) series.push_back({l.name, l.color, &l.points});
    }
    // Unnamed lines still answer the cursor when they are all the plot has.
    if (series.empty() && lines_.size() == 1)
        series.push_back({"", lines_[0].color, &lines_[0].points});
    // Without a text of its own the cursor's value reads as a tick a whole unit apart would.
    const ValueText x_hover = x_hover_   ? x_hover_
                              : x_ticks_ ? ValueText([this](double v) { return x_ticks_(v, 1); })
                                         : ValueText();
    draw_hover(dl, m, series, x_hover, y_ticks_);
    dl->PopClipRect();
}

}  // namespace pelmora::ui::charts
