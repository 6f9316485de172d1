// The workout picker, its preview and the workout profile plot. Main thread only.
#pragma once

#include "core/workout.hpp"
#include "ui/charts/line_plot.hpp"
#include "ui/layout_metrics.hpp"

#include <cstdint>

namespace pelmora::app {
class PelmoraApp;
}

namespace pelmora::ui {

// The library list with its category headings; `list_height` is clamped to 160..320.
void draw_workout_picker(app::PelmoraApp& app, float list_height);
// The selected workout's name, author, profile and "Start Workout" (or a hint).
void draw_workout_preview(app::PelmoraApp& app, float content_height, const LayoutMetrics& metrics);
void draw_workout_profile_chart(const core::Workout& workout, std::uint16_t ftp, float height);
// A workout profile's axes: minutes of the workout and watts.
void workout_axes(charts::LinePlot& plot);

// How far up a ramp test's profile is drawn, as a share of the rider's FTP.
inline constexpr double kRampShownFtpShare = 1.5;

}  // namespace pelmora::ui
