// The workout picker, its preview and the workout profile plot. Main thread only.
#pragma once

#include "core/workout.hpp"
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

}  // namespace pelmora::ui
