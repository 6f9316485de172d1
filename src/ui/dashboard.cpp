// The ride screen: hero cards, the W′ balance, the coach's cue, the title bar, the workout profile
// with the rider's position, the two live charts, and the ride-control bar.
#include "app/pelmora_app.hpp"
#include "core/hr_zones.hpp"
#include "core/ramp_test.hpp"
#include "ui/charts/axis_text.hpp"
#include "ui/charts/line_plot.hpp"
#include "ui/charts/live_window.hpp"
#include "ui/components.hpp"
#include "ui/free_ride_card.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/ride_text.hpp"
#include "ui/route_view.hpp"
#include "ui/workouts.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {

void hero_row(app::PelmoraApp& app, const LayoutMetrics& m, std::uint16_t max_hr) {
    if (!ImGui::BeginTable("##hero", 3, ImGuiTableFlags_SizingStretchSame)) return;
    ImGui::TableNextColumn();
    const app::SensorView& sensors = app.sensors();
    const app::Readings readings = sensors.readings();
    const auto live = [&](bool is_live, float value) {
        return is_live ? std::optional<float>(value) : std::nullopt;
    };
    // Only a ride in progress holds a target.
    const app::RideSession* ride = app.session_active() ? app.ride() : nullptr;
    power_hero_card(m, live(readings.power_live(), sensors.power_w),
                    app.config().active_profile().ftp, app.config().active_profile().weight_kg,
                    ride ? ride->target_power_w() : std::nullopt);
    ImGui::TableNextColumn();
    hr_hero_card(sensors.heart_rate_bpm, max_hr, m);
    ImGui::TableNextColumn();
    cadence_target_card(m,
                        live(readings.trainer_live || readings.cadence_live, sensors.cadence_rpm),
                        ride ? ride->target_power_w() : std::nullopt, sensors.power_w,
                        ride && ride->target_limited());
    ImGui::EndTable();
}

// Below a quarter of W′ the bar turns red: little is left for the next effort.
constexpr float kWPrimeLowPercent = 25.0f;

// "W′ 62 %" and a bar of what is left of W′.
void w_prime_row(float percent) {
    const Color32 colour = percent < kWPrimeLowPercent ? ERROR_RED : ACCENT;
    label(fmt::format("W\u2032 {:.0f} %", percent), font_black(15), colour);
    ImGui::SameLine(0, 12);
    const float height = 10;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(60.0f, ImGui::GetContentRegionAvail().x);
    const float line = ImGui::GetTextLineHeight();
    const ImVec2 min(at.x, at.y + (line - height) / 2 + 3);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, ImVec2(min.x + width, min.y + height), SURFACE.to_imgui(), 4);
    dl->AddRectFilled(min, ImVec2(min.x + width * percent / 100.0f, min.y + height),
                      colour.to_imgui(), 4);
    ImGui::Dummy(ImVec2(width, line));
}

void focus_workout_profile_chart(app::PelmoraApp& app, const app::RideSession& ride,
                                 const core::Workout& workout, float height) {
    charts::LinePlot plot("focus_workout_profile", height);
    workout_axes(plot);
    const std::uint16_t ftp = app.config().active_profile().ftp;
    charts::Points points = core::profile_samples(workout, ftp);
    if (workout.until_failure) {
        // The steps the rider may reach: up to 1.5 × FTP, and always a few past the one now.
        const double now = ride.target_power_w().value_or(0);
        points = charts::up_to_watts(
            points, std::max(kRampShownFtpShare * ftp, now + 3.0 * core::kRampStepW));
    }
    plot.line(std::move(points), POWER_ORANGE, 2.5f, true, "Workout");
    if (app.session_active()) {
        if (const auto target = ride.target_power_w()) {
            plot.hline("Target", *target, ZONE_YELLOW, 2.0f);
        }
        const double minutes = static_cast<double>(ride.workout_position_secs()) / 60.0;
        plot.vline(minutes, TEXT_MUTED, 1.5f);
        plot.point("Current", minutes, app.sensors().power_w, 5, POWER_ORANGE);
    }
    plot.draw();
}

// A full-width area with one centred hint.
void hint_area(float height, float top_gap, std::string_view text, float size) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(width, height));
    const FontChoice font{FontFamily::Proportional, size};
    const float y = top_gap > 0 ? min.y + top_gap + size / 2 : min.y + height / 2;
    paint_text_centred(ImGui::GetWindowDrawList(), ImVec2(min.x + width / 2, y), text, font,
                       TEXT_MUTED);
}

void profile_area(app::PelmoraApp& app, const LayoutMetrics& m) {
    const app::RideSession* ride = app.ride();
    if (ride && ride->workout()) {
        focus_workout_profile_chart(app, *ride, *ride->workout(), m.profile_height);
    } else if (ride && ride->route_ride()) {
        route_ride_panel(app, *ride, m, m.profile_height);
    } else if (app.free_ride_control_shown()) {
        free_ride_card(app, m, m.profile_height);
    } else if (app.session_active()) {
        hint_area(m.profile_height, std::round(0.35f * m.profile_height * 32) / 32, "Free Ride",
                  22);
    } else {
        hint_area(m.profile_height / 2, 0, "Select a workout or start a free ride", 16);
    }
}

void live_window_chart(const char* id, const std::deque<app::PlotPoint>& history, Color32 colour,
                       double now, float height, const char* name, const char* unit) {
    const charts::LiveWindow w = charts::live_window(history, now);
    charts::LinePlot plot(id, height);
    plot.include_x(0).include_x(charts::kLiveWindowSecs).include_y(0).include_y(1.15 * w.y_max);
    // The window's x runs from five minutes ago; the axis reads the ride's own time.
    const double start = now - charts::kLiveWindowSecs;
    // Before the ride began there is no time to read.
    plot.x_text([start](double x) {
            return start + x < 0 ? std::string() : charts::minutes_clock_text((start + x) / 60);
        })
        .y_text(charts::with_unit(unit));
    if (!w.points.empty()) plot.line(w.points, colour, 2.5f, true, name);
    plot.draw();
}

void chart_row(app::PelmoraApp& app, const LayoutMetrics& m, std::uint16_t max_hr) {
    if (!ImGui::BeginTable("##charts", 2, ImGuiTableFlags_SizingStretchSame)) return;
    // Points are a quarter second apart: the window ends at the newest one.
    static const app::RideCharts kNoCharts;
    const app::RideSession* ride = app.ride();
    const app::RideCharts& charts = ride ? ride->charts() : kNoCharts;
    const app::SensorView& sensors = app.sensors();
    double now = ride ? static_cast<double>(ride->elapsed_secs()) : 0.0;
    if (!charts.power.empty()) now = std::max(now, charts.power.back().x);
    ImGui::TableNextColumn();
    framed(dashboard_card_frame(), [&] {
        live_chart_card_header("POWER (LAST 5 MIN)", POWER_ORANGE,
                               sensors.readings().power_live()
                                   ? fmt::format("{:.0f}", sensors.power_w)
                                   : std::string("--"),
                               m);
        gap(4);
        live_window_chart("power_live", charts.power, POWER_ORANGE, now, m.live_chart_height,
                          "Power", "W");
    });
    ImGui::TableNextColumn();
    framed(dashboard_card_frame(), [&] {
        const auto zone = core::hr_zone_of(sensors.heart_rate_bpm, max_hr);
        live_chart_card_header("HEART RATE (LAST 5 MIN)", zone ? zone_color(*zone) : HR_RED,
                               hr_caption(sensors.heart_rate_bpm, max_hr), m);
        gap(4);
        live_window_chart("hr_live", charts.hr, HR_RED, now, m.live_chart_height, "Heart rate",
                          "bpm");
    });
    ImGui::EndTable();
}

// On a window too short for the profile and the charts at their full heights, both give up
// height in proportion, so the charts are never cut off behind the ride bar.
constexpr float kLeastChartHeight = 56;

LayoutMetrics fit_to_height(LayoutMetrics m, float available) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float chart_chrome = m.chart_title_size + 4 + 24 + style.ItemSpacing.y * 2;
    const float fixed = 8 + chart_chrome + style.ItemSpacing.y * 2;
    const float wanted = m.profile_height + m.live_chart_height;
    const float room = available - fixed;
    if (room >= wanted || wanted <= 0) return m;
    const float k = std::max(room, 0.0f) / wanted;
    // Small screens (1280 × 720) still show a readable profile and charts above the bar.
    m.profile_height = std::max(kLeastChartHeight, m.profile_height * k);
    m.live_chart_height = std::max(kLeastChartHeight, m.live_chart_height * k);
    return m;
}

// Riding time always; on a workout the segment under way with its countdown and the next one.
void ride_progress_line(const app::RideSession& ride) {
    label(fmt::format("Riding {}", riding_time_text(ride.elapsed_secs())), font_black(18), TEXT);
    const core::Workout* w = ride.workout();
    if (!w || w->until_failure) return;
    if (const auto step = ride.workout_step()) {
        ImGui::SameLine(0, 28);
        label(step_text(*step), font_black(18), ZONE_YELLOW);
        ImGui::SameLine(0, 28);
        label(next_step_text(*step), font_medium(16), TEXT_MUTED);
    }
}

void draw_dashboard_body(app::PelmoraApp& app) {
    const LayoutMetrics m = frame_metrics(app);
    const std::uint16_t max_hr = app.riders().active_max_hr_bpm();
    const app::RideSession* ride = app.ride();
    const bool paused = app.session_active() && app.session_paused();
    // Paused, the live figures are dimmed: nothing of them counts now.
    if (paused) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.4f);
    hero_row(app, m, max_hr);
    if (const auto percent = app.session_active() ? ride->w_prime_percent() : std::nullopt) {
        gap(4);
        w_prime_row(*percent);
    }
    if (paused) ImGui::PopStyleVar();
    gap(10);
    if (paused) label("PAUSED", font_black(28), WARNING_AMBER);
    const auto now = app.env().monotonic_now();
    if (auto cue = app.session_active() ? ride->coach().current_cue(now) : std::nullopt) {
        coach_flash(cue->message, cue->tone,
                    std::chrono::duration<float>(now - ride->coach().shown_at).count());
        gap(8);
    }
    for (const std::string& notice : app.reconnect_notices()) {
        label(notice, font_medium(14), WARNING_AMBER);
    }
    // What the trainer does beside the target means nothing while paused.
    if (app.session_active() && !paused && ride->power_match()) {
        label("POWER MATCH", font_black(13), ACCENT);
    }
    if (app.session_active() && !paused && ride->easing_off()) {
        label(ride->sent_target_w()
                  ? fmt::format("Easing off \u2014 {} W until you spin up", *ride->sent_target_w())
                  : std::string("Easing off \u2014 spin up to resume"),
              font_medium(16), WARNING_AMBER);
    }
    RideStatus status;
    status.session_active = app.session_active();
    if (ride) {
        if (status.session_active) status.target_hr_zone = ride->target_hr_zone();
        // A ramp test runs until the rider stops: its planned end means nothing to them.
        if (const core::Workout* w = ride->workout(); w && !w->until_failure)
            status.workout_total_secs = w->total_secs;
        status.elapsed_secs = ride->elapsed_secs();
        status.workout_position_secs = ride->workout_position_secs();
    }
    profile_header_bar(ride_status_text(status));
    if (ride && app.session_active()) ride_progress_line(*ride);
    if (ride && ride->workout() && ride->workout()->until_failure && app.session_active()) {
        const core::RampStep step = core::ramp_step_at(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(ride->workout_position_secs(), UINT32_MAX)));
        label(fmt::format(
                  "{}  \u00b7  {} W  \u00b7  next {} W in {}  \u00b7  Ride until you "
                  "can't hold it",
                  step.number == 0 ? std::string("Warm-up") : fmt::format("Step {}", step.number),
                  step.watts, step.next_watts, countdown_text(step.secs_to_next)),
              font_medium(14), ZONE_YELLOW);
    }
    if (const core::Workout* w = ride && app.session_active() ? ride->workout() : nullptr) {
        const auto at = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(ride->workout_position_secs(), UINT32_MAX));
        if (const auto i = core::segment_index_at(*w, at); i && w->segments[*i].cadence_rpm) {
            label(fmt::format("Cadence {} rpm", w->segments[*i].cadence_rpm), font_medium(14),
                  CADENCE_CYAN);
        }
    }
    const LayoutMetrics fitted = fit_to_height(m, ImGui::GetContentRegionAvail().y);
    profile_area(app, fitted);
    gap(8);
    chart_row(app, fitted, max_hr);
}

}  // namespace

void draw_riding_page(app::PelmoraApp& app) {
    ride_keys(app);
    // In a region of its own: what does not fit scrolls, and the ride bar covers nothing.
    ImGui::BeginChild("##dashboard", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
    draw_dashboard_body(app);
    ImGui::EndChild();
}

void draw_ride_bar(app::PelmoraApp& app) {
    const LayoutMetrics m = frame_metrics(app);
    const app::RideSession* ride = app.session_active() ? app.ride() : nullptr;
    // A ramp test's steps are the test: nothing to skip.
    const bool workout = ride && ride->workout() && !ride->workout()->until_failure;
    const bool intensity = ride && ride->intensity_adjustable();
    // Centre the row of buttons in the bar.
    const float spacing = 12;
    float row_w = 140 * 2 + spacing;
    if (workout) row_w += 160 + spacing;
    if (intensity) row_w += 44 * 2 + 150 + spacing * 3;
    ImGui::SetCursorPos(ImVec2((ImGui::GetWindowWidth() - row_w) / 2,
                               (ImGui::GetWindowHeight() - m.button_height) / 2));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, 0));
    if (app.session_paused()) {
        if (action_button("Resume", true, m)) app.resume_ride();
    } else {
        if (action_button("Pause", false, m)) app.pause_ride();
    }
    if (workout) {
        ImGui::SameLine();
        if (action_button("Skip Interval", false, m, 160)) app.skip_interval();
    }
    if (intensity) {
        ImGui::SameLine();
        if (action_button("\u2013##intensity", false, m, 44)) app.change_intensity(-1);
        // The words centred in a box of their own width, so that End Ride stays where it is.
        ImGui::SameLine();
        const ImVec2 at = ImGui::GetCursorPos();
        const ImVec2 box = ImGui::GetCursorScreenPos();
        const float box_w = 150 - spacing;
        ImGui::Dummy(ImVec2(box_w, m.button_height));
        paint_text_centred(ImGui::GetWindowDrawList(),
                           ImVec2(box.x + box_w / 2, box.y + m.button_height / 2),
                           intensity_text(ride->intensity_pct()), font_black(18), TEXT);
        ImGui::SameLine();
        ImGui::SetCursorPos(ImVec2(at.x + 150, at.y));
        if (action_button("+##intensity", false, m, 44)) app.change_intensity(1);
    }
    ImGui::SameLine();
    if (action_button("End Ride", false, m)) app.ask_end_ride();
    ImGui::PopStyleVar();
}

}  // namespace pelmora::ui
