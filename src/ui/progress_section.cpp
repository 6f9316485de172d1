// The history page's progress: the last 12 weeks' hours and training stress as bars, fitness,
// fatigue and form over the last 90 days, and the power curve of the last 90 days against the
// 90 before. It only reads the model.
#include "app/pelmora_app.hpp"
#include "ui/charts/axis_text.hpp"
#include "ui/charts/line_plot.hpp"
#include "ui/charts/power_curve_points.hpp"
#include "ui/components.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/premultiplied.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace pelmora::ui {
namespace {

constexpr float kChartHeight = 140;

// A legend entry: a small swatch and its words in the series' colour.
void legend_item(std::string_view text, Color32 colour) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    fill_rect(ImGui::GetWindowDrawList(), ImVec2(at.x, at.y + line / 2 - 4),
              ImVec2(at.x + 8, at.y + line / 2 + 4), colour, 2);
    ImGui::Dummy(ImVec2(12, line));
    ImGui::SameLine(0, 0);
    label(text, font_medium(12), colour);
}

// Draws two bars per week side by side, hours and stress, each scaled to its own maximum, so the
// heights of the two colours cannot be compared with each other. Bars, dates and the summary line
// are placed by hand inside one reserved area.
void week_bars(const std::vector<app::WeekBar>& weeks) {
    framed(dashboard_card_frame(), [&] {
        card_header("LAST 12 WEEKS", ACCENT);
        legend_item("Hours", ACCENT);
        ImGui::SameLine(0, 16);
        legend_item("Training stress", POWER_ORANGE);
        // The starting values are floors for the scales: they prevent a division by zero when no
        // week has a ride, and keep light weeks looking light. If the longest week is 0.5 h, its
        // bar reaches half the height.
        float max_hours = 1, max_stress = 50;
        for (const auto& w : weeks) {
            max_hours = std::max(max_hours, w.hours);
            max_stress = std::max(max_stress, w.stress);
        }
        const ImVec2 o = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        // Reserves the whole chart as one item, so the hover test below covers all of it. The
        // origin had to be read first, because this moves the cursor.
        ImGui::Dummy(ImVec2(width, kChartHeight));
        const bool hovered = ImGui::IsItemHovered();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const float slot = width / static_cast<float>(std::max<std::size_t>(weeks.size(), 1));
        // Two bars, the 2 px between them and 2 px at either side fill a slot: a slot of 40 gives
        // bars of 17, at 2 to 19 and 21 to 38. The 2 px minimum keeps bars visible in very narrow
        // slots.
        const float bar = std::max(2.0f, slot / 2 - 3);
        constexpr float kDateRow = 16;
        // The bars stand 110 px below the top of the 140 px chart: 16 px are left for the dates
        // and 14 px for the summary line. Another 4 px stay free above the tallest bar.
        const float base = o.y + kChartHeight - kDateRow - 14;
        const float tallest = base - o.y - 4;
        // Every week's Monday under its bars; every other one when they would touch.
        const std::size_t every = slot < 34 ? 2 : 1;
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        for (std::size_t i = 0; i < weeks.size(); ++i) {
            const float x = o.x + slot * static_cast<float>(i) + 2;
            const float h1 = tallest * weeks[i].hours / max_hours;
            const float h2 = tallest * weeks[i].stress / max_stress;
            // The slot starts 2 px left of its first bar. Its right edge is excluded, so a cursor
            // on the border of two slots picks only one week.
            const bool under_cursor = hovered && mouse.x >= x - 2 && mouse.x < x - 2 + slot;
            if (under_cursor) {
                // Painted before the bars so that the highlight lies behind them.
                fill_rect(dl, ImVec2(x - 2, o.y), ImVec2(x - 2 + slot, base), SURFACE_RAISED, 3);
            }
            fill_rect(dl, ImVec2(x, base - h1), ImVec2(x + bar, base), ACCENT, 2);
            fill_rect(dl, ImVec2(x + bar + 2, base - h2), ImVec2(x + 2 * bar + 2, base),
                      POWER_ORANGE, 2);
            // Counted back from the last week, so that one always gets its date: with 12 weeks and
            // every second one labelled, these are the indices 11, 9, 7, 5, 3 and 1.
            if ((weeks.size() - 1 - i) % every == 0) {
                paint_text_centred(dl, ImVec2(x + bar + 1, base + kDateRow / 2 + 1),
                                   charts::day_text(weeks[i].monday), font_medium(10),
                                   charts::kAxisLabelColour);
            }
            if (under_cursor) {
                ImGui::BeginTooltip();
                label(fmt::format("Week of {}", charts::day_text(weeks[i].monday)), font_medium(12),
                      TEXT_MUTED);
                label(fmt::format("{:.1f} h", weeks[i].hours), font_medium(14), ACCENT);
                label(fmt::format("TSS {:.0f}", weeks[i].stress), font_medium(14), POWER_ORANGE);
                ImGui::EndTooltip();
            }
        }
        // Leaves only the drawing callback. Without it, back() below would be called on an empty
        // vector.
        if (weeks.empty()) return;
        // Taken as the current week, which relies on the weeks being ordered oldest to newest.
        const auto& last = weeks.back();
        paint_text_left(dl, ImVec2(o.x, base + kDateRow + 7),
                        fmt::format("This week: {:.1f} h, TSS {:.0f}", last.hours, last.stress),
                        font_medium(11), TEXT_MUTED);
    });
}

// Plots three series against the position of each day in the list, and turns positions back into
// dates only for the axis text. The last entry supplies the numbers in the legend.
void training_load_chart(const std::vector<core::DayLoad>& load) {
    framed(dashboard_card_frame(), [&] {
        card_header("FITNESS, FATIGUE, FORM", CADENCE_CYAN);
        const core::DayLoad today = load.empty() ? core::DayLoad{} : load.back();
        legend_item(fmt::format("Fitness {:.0f}", today.fitness), CADENCE_CYAN);
        ImGui::SameLine(0, 16);
        legend_item(fmt::format("Fatigue {:.0f}", today.fatigue), HR_RED);
        ImGui::SameLine(0, 16);
        // The plus flag prints a sign for positive values too, since form can fall on either side
        // of zero.
        legend_item(fmt::format("Form {:+.0f}", today.form), ZONE_YELLOW);
        charts::LinePlot plot("##load", kChartHeight);
        plot.include_y(0).include_x(0).include_x(static_cast<double>(load.size()));
        if (!load.empty()) {
            // Captured by value, so the callback does not depend on this block's local when the
            // plot is drawn. A position is rounded to whole days and added to the first day: 6.8
            // gives the date seven days later. This holds only while the list has one entry per
            // day without gaps.
            const std::chrono::sys_days first = load.front().day;
            plot.x_text([first](double x) {
                return charts::day_text(first + std::chrono::days(std::lround(x)));
            });
        }
        charts::Points fitness, fatigue, form;
        for (std::size_t i = 0; i < load.size(); ++i) {
            const double x = static_cast<double>(i);
            fitness.emplace_back(x, load[i].fitness);
            fatigue.emplace_back(x, load[i].fatigue);
            form.emplace_back(x, load[i].form);
        }
        plot.line(std::move(fitness), CADENCE_CYAN, 2.0f, false, "Fitness");
        plot.line(std::move(fatigue), HR_RED, 1.5f, false, "Fatigue");
        plot.line(std::move(form), ZONE_YELLOW, 1.5f, false, "Form");
        plot.draw();
    });
}

// Overlays the recent curve, the earlier one and, when a fit exists, the model. The model's legend
// entry, line and caption all depend on the same optional, so they appear or vanish together.
void power_curves(const app::Progress& p) {
    framed(dashboard_card_frame(), [&] {
        card_header("POWER CURVE", POWER_ORANGE);
        legend_item("Last 90 days", POWER_ORANGE);
        ImGui::SameLine(0, 16);
        legend_item("90 days before", TEXT_MUTED);
        if (p.critical_power) {
            ImGui::SameLine(0, 16);
            legend_item("CP model", ACCENT);
        }
        charts::LinePlot plot("##progress_curve", kChartHeight);
        plot.include_y(0)
            .include_x(0)
            .x_text(charts::curve_duration_text)
            .y_text(charts::with_unit("W"));
        // A period without a curve adds no line, though its legend entry stays.
        if (!p.curve_last_90.empty()) {
            plot.line(charts::power_curve_points(p.curve_last_90), POWER_ORANGE, 2.5f, true,
                      "Last 90 days");
        }
        if (!p.curve_prior_90.empty()) {
            plot.line(charts::power_curve_points(p.curve_prior_90), TEXT_MUTED, 1.5f, false,
                      "90 days before");
        }
        // The model over the efforts it speaks for, from a minute to an hour: shorter
        // efforts would send W′ / t off the chart.
        if (p.critical_power) {
            // The range is in seconds. With a W′ of 20 kJ, the W′ / t part adds 333 W at 60 s and
            // about 6 W at 3600 s, but would add 4000 W at 5 s.
            plot.line(charts::model_curve_points(*p.critical_power, 60, 3600), ACCENT, 1.5f, false,
                      "CP model");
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

// Places the three cards in equal columns of a single table row, all reading the same progress
// data from the model.
void draw_progress_section(app::PelmoraApp& app) {
    const app::Progress& p = app.progress();
    label("PROGRESS", font_black(13), TEXT_MUTED);
    gap(10);
    // EndTable may only be called when BeginTable returned true, so a table that is clipped away
    // ends the section here.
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
