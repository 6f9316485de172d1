/*
 * Paints routes into ImGui draw lists: height profiles, a map outline and the figures around them.
 * The ride panel and the route card both draw through one profile painter, which takes a stretch
 * of the route and stretches it over a rectangle. Nothing is cached here: each frame reads the
 * position, ghost and route list afresh from the ride or the app, and changes go back through the
 * app's setters. In the ride panel the whole area is reserved first and then painted at absolute
 * positions, so the cursor has to be put back at the end.
 */
#include "ui/route_view.hpp"

#include "ui/components.hpp"
#include "ui/fonts.hpp"
#include "ui/item_probe.hpp"
#include "ui/palette.hpp"
#include "ui/premultiplied.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {

// Enough columns for a smooth line; a 1000-km route is not drawn point by point.
constexpr int kProfileColumns = 240;
// Length of the enlarged stretch. The caption "NEXT 2 KM" in route_ride_panel is plain text, so
// the two have to change together.
constexpr double kAheadM = 2000.0;
// The next 2 km move on in steps of this much, not every frame: a software renderer then
// redraws them only every few seconds, while the rider's mark moves on at once.
constexpr double kAheadStepM = 50.0;

// Negative distances read as "0.0 km"; 12345 m gives "12.3 km".
std::string km_text(double metres) {
    return fmt::format("{:.1f} km", std::max(0.0, metres) / 1000.0);
}

// Whole seconds, the fraction cut off and negatives taken as 0: 125.9 gives "2:05", 3725 gives
// "1:02:05". The hour appears only from 3600 on.
std::string clock_text(double secs) {
    const auto s = static_cast<long>(std::max(0.0, secs));
    if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

// The route's shape: its points projected around their centre (x east, y north), the rider's
// dot where the ride is.
void paint_shape(ImDrawList* dl, ImVec2 min, ImVec2 max, const core::Course& course, double at_m) {
    const auto& pts = course.route.points;
    // The bounds below start from the first point and a line needs two, so a shorter route paints
    // nothing, not even the background.
    if (pts.size() < 2) return;
    double lat_min = pts[0].lat_deg, lat_max = lat_min, lon_min = pts[0].lon_deg, lon_max = lon_min;
    for (const auto& p : pts) {
        lat_min = std::min(lat_min, p.lat_deg);
        lat_max = std::max(lat_max, p.lat_deg);
        lon_min = std::min(lon_min, p.lon_deg);
        lon_max = std::max(lon_max, p.lon_deg);
    }
    const double lat_c = (lat_min + lat_max) / 2;
    // A degree of longitude gets shorter away from the equator, by the cosine of the latitude. At
    // 60° north the factor is 0.5; without it the shape would look twice as wide as it is. One
    // factor, taken at the middle latitude, serves the whole route.
    const double kx = std::cos(lat_c * std::numbers::pi / 180.0);
    // The floor keeps the scale finite for a route that runs exactly north–south or east–west,
    // where one extent is 0.
    const double w = std::max((lon_max - lon_min) * kx, 1e-9);
    const double h = std::max(lat_max - lat_min, 1e-9);
    const float pad = 8;
    const float bw = max.x - min.x - 2 * pad, bh = max.y - min.y - 2 * pad;
    // One scale for both axes keeps the proportions, and the smaller one makes both fit. With 244
    // by 244 pixels and extents of 0.1 by 0.2, the candidates are 2440 and 1220; 1220 gives a
    // shape 122 wide and 244 tall.
    const double scale = std::min(bw / w, bh / h);
    const float cx = (min.x + max.x) / 2, cy = (min.y + max.y) / 2;
    const auto project = [&](double lat, double lon) {
        // Latitude is subtracted because screen y grows downwards while north is up.
        return ImVec2(cx + static_cast<float>(((lon - (lon_min + lon_max) / 2) * kx) * scale),
                      cy - static_cast<float>((lat - lat_c) * scale));
    };
    fill_rect(dl, min, max, SURFACE, 8);
    // At most some 250 points, as one polyline: the panel is narrower than that.
    const std::size_t stride = std::max<std::size_t>(1, pts.size() / 250);
    // With 1000 points the step is 4, giving 250 samples. Below 250 points the division gives 0,
    // and the lower bound of 1 is what lets the loop advance.
    std::vector<ImVec2> line;
    line.reserve(pts.size() / stride + 2);
    for (std::size_t i = 0; i < pts.size(); i += stride) {
        line.push_back(project(pts[i].lat_deg, pts[i].lon_deg));
    }
    // The loop only reaches multiples of the step, so the finish is added when it is not one of
    // them. For 1000 points and a step of 4, the last sample is index 996, and index 999 is
    // appended here.
    if ((pts.size() - 1) % stride != 0)
        line.push_back(project(pts.back().lat_deg, pts.back().lon_deg));
    dl->AddPolyline(line.data(), static_cast<int>(line.size()), CADENCE_CYAN.faded(0.8f).to_imgui(),
                    0, 2.0f);
    // The dot uses the same projection as the line. Since the line skips points on long routes,
    // the dot may sit slightly beside it.
    const auto here = core::place_at(course.route, at_m);
    dl->AddCircleFilled(project(here.lat_deg, here.lon_deg), 6, POWER_ORANGE.to_imgui());
}

}  // namespace

// Takes a fraction, not a percentage: 0.045 is 4.5 % and gives yellow. Descents are negative and
// fall into the lowest band. The same limits stand in band_of inside paint_route_profile and must
// stay equal to these.
Color32 grade_colour(double grade) {
    const double pct = grade * 100.0;
    if (pct < 3) return ACCENT;
    if (pct < 6) return ZONE_YELLOW;
    if (pct < 9) return POWER_ORANGE;
    return ERROR_RED;
}

Color32 ghost_gap_colour(double gap_secs) {
    // A gap of exactly 0 counts as ahead.
    return gap_secs >= 0 ? ACCENT : ERROR_RED;
}

// Samples the heights at evenly spaced distances, fits them to the rectangle, then fills one quad
// per column and lays the outline and the markers on top. A `ridden_m` outside the drawn stretch
// simply leaves out the rider's marker.
void paint_route_profile(ImDrawList* dl, ImVec2 min, ImVec2 max, const core::Course& course,
                         double from_m, double to_m, double ridden_m, bool by_grade,
                         std::optional<double> ghost_m) {
    const auto& profile = course.profile;
    // Near the finish the stretch is cut at the route's end and what is left still fills the full
    // width: 9500 to 11500 m on a 10 km route shows the last 500 m. The test after it also keeps
    // the divisions by the stretch's length away from zero.
    to_m = std::min(to_m, profile.length_m);
    if (to_m <= from_m) return;
    // Drawn four times a second: each column's height is looked up once, each colour worked
    // out once, and the line goes as one polyline per colour.
    std::array<double, kProfileColumns + 1> at{}, elevation{};
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i <= kProfileColumns; ++i) {
        // There is one more sample than columns, because each column needs a height at both its
        // edges. A 2000 m stretch gives columns of about 8.3 m.
        at[i] = from_m + (to_m - from_m) * i / kProfileColumns;
        elevation[i] = profile.elevation_at(at[i]);
        lo = std::min(lo, elevation[i]);
        hi = std::max(hi, elevation[i]);
    }
    // At least 20 m of height, so a flat road looks flat.
    if (hi - lo < 20) {
        // Heights from 100 to 104 m become a range of 92 to 112 around the middle of 102. This
        // also keeps y_of from dividing by zero on a level road.
        const double mid = (hi + lo) / 2;
        lo = mid - 10;
        hi = mid + 10;
    }
    const float width = max.x - min.x, height = max.y - min.y;
    // Maps the lowest height to 4 pixels above the bottom edge and the highest to 4 below the top,
    // so the 2-pixel line stays inside the rectangle.
    const auto y_of = [&](double e) {
        return max.y - 4 - static_cast<float>((e - lo) / (hi - lo)) * (height - 8);
    };
    // The colours a column can take: by grade (four bands), or ridden and not yet ridden.
    const std::array<Color32, 4> bands = {grade_colour(0.0), grade_colour(0.045),
                                          grade_colour(0.075), grade_colour(0.10)};
    // The result indexes `bands`, whose sample grades of 0, 4.5, 7.5 and 10 % each lie inside one
    // band of grade_colour. Order and limits must match on both sides.
    const auto band_of = [](double grade) {
        const double pct = grade * 100.0;
        return pct < 3 ? 0 : pct < 6 ? 1 : pct < 9 ? 2 : 3;
    };
    std::array<ImU32, 4> band_fill{}, band_line{};
    for (std::size_t k = 0; k < bands.size(); ++k) {
        band_fill[k] = bands[k].faded(0.75f).to_imgui();
        band_line[k] = bands[k].to_imgui();
    }
    const ImU32 ridden_fill = ZONE_SLATE.faded(0.85f).to_imgui();
    const ImU32 ahead_fill = ZONE_SLATE.faded(0.3f).to_imgui();
    const ImU32 slate_line = ZONE_SLATE.to_imgui();

    // Side by side the columns leave no gap to smooth: filled without antialiasing, which
    // would only draw seams between them.
    const ImDrawListFlags flags = dl->Flags;
    // The draw list goes on being used after this function, so the old flags are put back once the
    // columns and line are drawn. A return added in between would have to restore them too.
    dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    // A whole number of pixels: drawn from the font atlas's baked lines, two triangles a step.
    constexpr float kLineWidth = 2.0f;
    std::array<ImVec2, kProfileColumns + 1> line{};
    int run_start = 0;
    ImU32 run_colour = 0;
    for (int i = 0; i <= kProfileColumns; ++i) {
        const float x = min.x + width * static_cast<float>(i) / kProfileColumns;
        line[i] = ImVec2(x, y_of(elevation[i]));
        if (i == 0) continue;
        const int band = by_grade ? band_of(profile.grade_at((at[i - 1] + at[i]) / 2)) : 0;
        // A column counts as ridden only once its right edge is reached, so the shading moves in
        // whole columns while the marker moves smoothly.
        const ImU32 fill =
            by_grade ? band_fill[band] : (at[i] <= ridden_m ? ridden_fill : ahead_fill);
        dl->AddQuadFilled(line[i - 1], line[i], ImVec2(x, max.y), ImVec2(line[i - 1].x, max.y),
                          fill);
        const ImU32 colour = by_grade ? band_line[band] : slate_line;
        if (i == 1) run_colour = colour;
        if (colour != run_colour) {
            // A run ends at point i - 1, and the next starts from that same point, so the line has
            // no gap where the colour changes. If the first change comes at i = 5, points 0 to 4
            // are drawn and the new run begins at 4.
            dl->AddPolyline(&line[run_start], i - run_start, run_colour, 0, kLineWidth);
            run_start = i - 1;
            run_colour = colour;
        }
    }
    // The last run has no colour change to end it, so it is drawn here. Without grading this is
    // the whole line.
    dl->AddPolyline(&line[run_start], kProfileColumns + 1 - run_start, run_colour, 0, kLineWidth);
    dl->Flags = flags;
    // The ghost under the rider's marker: a pale ring on a thin line, where it is now.
    if (ghost_m && *ghost_m >= from_m && *ghost_m <= to_m) {
        const float x = min.x + width * static_cast<float>((*ghost_m - from_m) / (to_m - from_m));
        const ImVec2 centre(x, y_of(profile.elevation_at(*ghost_m)));
        dl->AddLine(ImVec2(x, min.y + 20), ImVec2(x, max.y), WHITE.faded(0.45f).to_imgui(), 1.0f);
        dl->AddCircleFilled(centre, 6, WINDOW_BG.faded(0.6f).to_imgui());
        dl->AddCircle(centre, 6, WHITE.to_imgui(), 0, 2.0f);
    }
    // Drawn after the ghost, so the rider's marker lies on top when the two meet. The route list
    // passes -1, which is below its start of 0 and so shows no marker.
    if (ridden_m >= from_m && ridden_m <= to_m) {
        const float x = min.x + width * static_cast<float>((ridden_m - from_m) / (to_m - from_m));
        dl->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), TEXT.to_imgui(), 1.5f);
        dl->AddCircleFilled(ImVec2(x, y_of(profile.elevation_at(ridden_m))), 5,
                            POWER_ORANGE.to_imgui());
    }
}

// Draws nothing and takes up no space unless the ride has a route with a course. From left to
// right come the two profiles, the figures with the difficulty slider, and the route's shape.
void route_ride_panel(app::PelmoraApp& app, const app::RideSession& ride,
                      const LayoutMetrics& metrics, float height) {
    (void)metrics;
    const app::RouteRide* route = ride.route_ride();
    if (!route || !route->course) return;
    const core::Course& course = *route->course;
    const double at = ride.route_position_m();
    const auto ghost = ride.route_ghost();
    // A ghost may have a time gap but no position; then the gap is shown below and both profiles
    // go without a marker.
    const std::optional<double> ghost_m = ghost ? ghost->ghost_m : std::nullopt;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(width, height));
    note_item("route panel");
    ImDrawList* dl = ImGui::GetWindowDrawList();

    const float figures_w = 330, shape_w = std::min(height, 260.0f);
    // The plots get what the figures and the shape leave, but at least 200. With a width of 1000
    // and a height of 200, that is 1000 - 330 - 200 - 24 = 446.
    const float plot_w = std::max(200.0f, width - figures_w - shape_w - 24);
    const float half = (height - 8) / 2;
    // The whole route above, the next 2 km below.
    const ImVec2 whole_min = origin, whole_max(origin.x + plot_w, origin.y + half);
    fill_rect(dl, whole_min, whole_max, SURFACE, 8);
    paint_route_profile(dl, whole_min, whole_max, course, 0, course.length_m(), at, false, ghost_m);
    paint_text_left(dl, ImVec2(whole_min.x + 10, whole_min.y + 12),
                    fmt::format("{}  \u00b7  {}{}", course.route.name, km_text(course.length_m()),
                                course.loop ? fmt::format("  \u00b7  lap {}", ride.route_lap())
                                            : std::string()),
                    font_medium(12), TEXT_MUTED);
    const ImVec2 ahead_min(origin.x, origin.y + half + 8),
        ahead_max(origin.x + plot_w, origin.y + height);
    fill_rect(dl, ahead_min, ahead_max, SURFACE, 8);
    // At 1234 m the window starts at 1200 and runs to 3200, which puts the rider's mark 34 m in,
    // or 1.7 % of the width. Rounding down keeps the rider inside the window.
    const double ahead_from = std::floor(at / kAheadStepM) * kAheadStepM;
    paint_route_profile(dl, ahead_min, ahead_max, course, ahead_from, ahead_from + kAheadM, at,
                        true, ghost_m);
    paint_text_left(dl, ImVec2(ahead_min.x + 10, ahead_min.y + 12), "NEXT 2 KM", font_medium(12),
                    TEXT_MUTED);

    // The figures beside them: three a row, the difficulty under them.
    const double to_go = std::max(0.0, course.length_m() - at);
    // Below 0.5 m/s the arrival shows a dash, as dividing by a speed near zero would give absurd
    // times. With 10 km to go at 8 m/s it is 1250 s, shown as "20:50".
    const double speed = ride.route_speed_mps();
    const auto sent = ride.sent_grade_percent();
    struct Figure {
        const char* name;
        std::string value;
        Color32 colour;
    };
    // grade_percent() is in percent and grade_colour takes a fraction, hence the division by 100.
    const Figure figures[] = {
        {"GRADE", fmt::format("{:.1f} %", ride.grade_percent()),
         grade_colour(ride.grade_percent() / 100.0)},
        {"TO GO", km_text(to_go), TEXT},
        {"ASCENT TO GO", fmt::format("{:.0f} m", course.profile.ascent_from(at)), TEXT},
        {"ARRIVAL", speed > 0.5 ? clock_text(to_go / speed) : std::string("\u2014"), TEXT},
        {"SPEED", fmt::format("{:.1f} km/h", speed * 3.6), CADENCE_CYAN},
        {"TRAINER", sent ? fmt::format("{:.1f} %", *sent) : std::string("\u2014"), TEXT_MUTED},
    };
    const float left = origin.x + plot_w + 16, column_w = (figures_w - 16) / 3;
    // The bound must equal the number of entries in `figures`. Index 4, the speed, lands in the
    // second column of the second row.
    for (int i = 0; i < 6; ++i) {
        const float x = left + column_w * static_cast<float>(i % 3);
        const float y = origin.y + 4 + 40 * static_cast<float>(i / 3);
        paint_text_left(dl, ImVec2(x, y + 6), figures[i].name, font_medium(10), TEXT_MUTED);
        paint_text_left(dl, ImVec2(x, y + 24), figures[i].value, font_black(18), figures[i].colour);
    }
    // The difficulty can change mid-ride; it goes to the trainer at once and is kept.
    ImGui::SetCursorScreenPos(ImVec2(left, origin.y + 86));
    // The slider edits this copy; the app is told only in a frame where the value changes and a
    // session is active.
    int difficulty = route->difficulty_pct;
    // Two columns wide: the third holds the gap to the ghost.
    ImGui::SetNextItemWidth(2 * column_w - 16);
    if (ImGui::SliderInt("##ride_difficulty", &difficulty, 0, 100, "Difficulty %d %%") &&
        app.session_active()) {
        app.set_route_difficulty(difficulty);
    }
    note_item("Ride difficulty");
    // The gap to the fastest earlier ride, a third figure beside the difficulty; nothing on a
    // first ride.
    if (ghost) {
        const float x = left + 2 * column_w, y = origin.y + 84;
        paint_text_left(dl, ImVec2(x, y + 6), "GHOST", font_medium(10), TEXT_MUTED);
        paint_text_left(dl, ImVec2(x, y + 24), core::ghost_gap_text(ghost->gap_secs),
                        font_black(18), ghost_gap_colour(ghost->gap_secs));
    }

    const ImVec2 shape_min(origin.x + width - shape_w, origin.y);
    paint_shape(dl, shape_min, ImVec2(shape_min.x + shape_w, origin.y + height), course, at);
    // The slider and the figures left the cursor inside the panel, so it goes back to the lower
    // left corner. ImGui needs an item after a cursor move to take the new position into the
    // layout, which the empty Dummy provides.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + height));
    ImGui::Dummy(ImVec2(width, 0));
}

void route_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    framed(card_frame({.margin_x = 12, .margin_y = 12}), [&] {
        label("ROUTES", font_black(16), CADENCE_CYAN);
        ImGui::SameLine();
        same_line_right(110);
        if (top_bar_button(app.routes_loading() ? "Refreshing\u2026" : "Refresh")) {
            app.reload_routes();
        }
        gap(8);
        // Fetched after the refresh button, so the rows below show what the app holds once a click
        // has been handled.
        const auto& list = app.routes();
        if (list.routes.empty() && !app.routes_loading()) {
            label("No routes yet: put .gpx, .tcx or .fit course files in the routes folder",
                  font_medium(13), TEXT_MUTED);
        }
        // A copy from before the rows are drawn: a click on a route is highlighted from the next
        // frame on.
        const auto selected = app.ui().selected_route;
        const float row_h = 44;
        for (std::size_t i = 0; i < list.routes.size(); ++i) {
            const core::Course& c = *list.routes[i].course;
            // Taken before the Selectable, which moves the cursor on; the detail line and the
            // small profile are painted over the row from this corner.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const float width = ImGui::GetContentRegionAvail().x;
            // ImGui hides what follows "##" but uses it for the item's ID, so two routes of the
            // same name remain separate rows.
            const std::string text = fmt::format("{}##route{}", c.route.name, i);
            {
                ScopedFont f(font_medium(14));
                if (ImGui::Selectable(text.c_str(), selected && *selected == i, 0,
                                      ImVec2(width, row_h))) {
                    app.select_route(i);
                }
            }
            note_item(c.route.name);
            ImDrawList* dl = ImGui::GetWindowDrawList();
            paint_text_left(dl, ImVec2(at.x + 4, at.y + 32),
                            fmt::format("{}  \u00b7  \u2191 {:.0f} m{}", km_text(c.length_m()),
                                        c.profile.ascent_m, c.loop ? "  \u00b7  loop" : ""),
                            font_medium(11), TEXT_MUTED);
            // The small profile takes 35 % of the row, at most 220: a row of 500 gives 175, and
            // from about 629 the limit applies.
            const float pw = std::min(220.0f, width * 0.35f);
            paint_route_profile(dl, ImVec2(at.x + width - pw, at.y + 4),
                                ImVec2(at.x + width - 4, at.y + row_h - 4), c, 0, c.length_m(), -1,
                                false);
        }
        for (const auto& skipped : list.skipped) {
            label("Skipped " + skipped.reason, FontChoice{FontFamily::Proportional, 11},
                  WARNING_AMBER);
        }
        gap(10);
        int difficulty = app.route_difficulty_pct();
        label("Trainer difficulty", font_medium(13), TEXT);
        ImGui::SameLine(0, 12);
        ImGui::SetNextItemWidth(220);
        // Unlike the slider on the ride screen, this one needs no active session to pass its value
        // on.
        if (ImGui::SliderInt("##difficulty", &difficulty, 0, 100, "%d %%")) {
            app.set_route_difficulty(difficulty);
        }
        note_item("Trainer difficulty");
        gap(10);
        if (action_button("Ride Route", true, metrics)) app.start_route_ride();
    });
}

}  // namespace pelmora::ui
