// The history page's progress: the last 12 weeks' hours and training stress as bars, fitness,
// fatigue and form over the last 90 days, and the power curve of the last 90 days against the
// 90 before. It only reads the model.
#include "app/pelmora_app.hpp"
#include "ui/charts/line_plot.hpp"
#include "ui/charts/power_curve_points.hpp"
#include "ui/components.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace pelmora::ui {
namespace {

constexpr float kChartHeight = 140;

void week_bars(const std::vector<app::WeekBar>& weeks) {
    framed(dashboard_card_frame(), [&] {
        card_header("LAST 12 WEEKS", ACCENT);
        label("Hours (green) and training stress (orange) each week", font_medium(11), TEXT_MUTED);
        float max_hours = 1, max_stress = 50;
        for (const auto& w : weeks) {
            max_hours = std::max(max_hours, w.hours);
            max_stress = std::max(max_stress, w.stress);
        }
        const ImVec2 o = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        ImGui::Dummy(ImVec2(width, kChartHeight));
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const float slot = width / static_cast<float>(std::max<std::size_t>(weeks.size(), 1));
        const float bar = std::max(2.0f, slot / 2 - 3);
        const float base = o.y + kChartHeight - 16;
        for (std::size_t i = 0; i < weeks.size(); ++i) {
            const float x = o.x + slot * static_cast<float>(i) + 2;
            const float h1 = (kChartHeight - 24) * weeks[i].hours / max_hours;
            const float h2 = (kChartHeight - 24) * weeks[i].stress / max_stress;
            dl->AddRectFilled(ImVec2(x, base - h1), ImVec2(x + bar, base), ACCENT.to_imgui(), 2);
            dl->AddRectFilled(ImVec2(x + bar + 2, base - h2), ImVec2(x + 2 * bar + 2, base),
                              POWER_ORANGE.to_imgui(), 2);
        }
        const auto& last = weeks.back();
        paint_text_left(dl, ImVec2(o.x, base + 9),
                        fmt::format("This week: {:.1f} h, TSS {:.0f}", last.hours, last.stress),
                        font_medium(11), TEXT_MUTED);
    });
}

void training_load_chart(const std::vector<core::DayLoad>& load) {
    framed(dashboard_card_frame(), [&] {
        card_header("FITNESS, FATIGUE, FORM", CADENCE_CYAN);
        const core::DayLoad today = load.empty() ? core::DayLoad{} : load.back();
        label(fmt::format("Fitness {:.0f}  \u00b7  Fatigue {:.0f}  \u00b7  Form {:+.0f}",
                          today.fitness, today.fatigue, today.form),
              font_medium(11), TEXT_MUTED);
        charts::LinePlot plot("##load", kChartHeight);
        plot.include_y(0).include_x(0).include_x(static_cast<double>(load.size()));
        charts::Points fitness, fatigue, form;
        for (std::size_t i = 0; i < load.size(); ++i) {
            const double x = static_cast<double>(i);
            fitness.emplace_back(x, load[i].fitness);
            fatigue.emplace_back(x, load[i].fatigue);
            form.emplace_back(x, load[i].form);
        }
        plot.line(std::move(fitness), CADENCE_CYAN, 2.0f, false);
        plot.line(std::move(fatigue), HR_RED, 1.5f, false);
        plot.line(std::move(form), ZONE_YELLOW, 1.5f, false);
        plot.draw();
    });
}

void power_curves(const app::Progress& p) {
    framed(dashboard_card_frame(), [&] {
        card_header("POWER CURVE", POWER_ORANGE);
        label("Last 90 days (orange) against the 90 days before (grey)", font_medium(11),
              TEXT_MUTED);
        charts::LinePlot plot("##progress_curve", kChartHeight);
        plot.include_y(0).include_x(0);
        if (!p.curve_prior_90.empty()) {
            plot.line(charts::power_curve_points(p.curve_prior_90), TEXT_MUTED, 1.5f, false);
        }
        if (!p.curve_last_90.empty()) {
            plot.line(charts::power_curve_points(p.curve_last_90), POWER_ORANGE, 2.5f, true);
        }
        // The model over the efforts it speaks for, from a minute to an hour: shorter
        // efforts would send W′ / t off the chart.
        if (p.critical_power) {
            plot.line(charts::model_curve_points(*p.critical_power, 60, 3600), ACCENT, 1.5f, false);
        }
        charts::mark_curve_times(plot);
        plot.draw();
        if (p.critical_power) {
            label(
                fmt::format("CP {:.0f} W  \u00b7  W\u2032 {:.1f} kJ (green: CP + W\u2032 / t, "
                            "fitted to your 2\u201320 min efforts)",
                            p.critical_power->cp_watts, p.critical_power->w_prime_joules / 1000.0f),
                font_medium(11), TEXT_MUTED);
        }
    });
}

}  // namespace

void draw_progress_section(app::PelmoraApp& app) {
    const app::Progress& p = app.progress();
    label("PROGRESS", font_black(13), TEXT_MUTED);
    gap(10);
    if (!ImGui::BeginTable("##progress", 3, ImGuiTableFlags_SizingStretchSame)) return;
    ImGui::TableNextColumn();
    week_bars(p.weeks);
    ImGui::TableNextColumn();
    training_load_chart(p.load);
    ImGui::TableNextColumn();
    power_curves(p);
    ImGui::EndTable();
}

}  // namespace pelmora::ui
