// What the ride setup page and the ride screen draw of a route: its elevation profile, small
// for the list and whole on the ride screen (ridden part shaded, the rider's position), the
// next 2 km enlarged and coloured by grade, the figures ahead, and the route's shape with the
// rider's dot. Draws only; main thread.
#pragma once

#include "app/pelmora_app.hpp"
#include "core/route/course.hpp"
#include "ui/color.hpp"
#include "ui/layout_metrics.hpp"

#include <imgui.h>

#include <optional>

namespace pelmora::ui {

// The colour of a grade (a fraction) on the road ahead: under 3 %, 3–6, 6–9, 9 % and over.
Color32 grade_colour(double grade);

// The colour of the gap to the ghost: green ahead, red behind.
Color32 ghost_gap_colour(double gap_secs);

// The profile in the rectangle, from `from_m` to `to_m` along the route; the part before
// `ridden_m` shaded brighter when given, and the ghost's marker at `ghost_m` when in range.
void paint_route_profile(ImDrawList* dl, ImVec2 min, ImVec2 max, const core::Course& course,
                         double from_m, double to_m, double ridden_m, bool by_grade,
                         std::optional<double> ghost_m = std::nullopt);

// The ride screen's route panel, `height` tall.
void route_ride_panel(app::PelmoraApp& app, const app::RideSession& ride,
                      const LayoutMetrics& metrics, float height);

// The ride setup page's route card.
void route_card(app::PelmoraApp& app, const LayoutMetrics& metrics);

}  // namespace pelmora::ui
