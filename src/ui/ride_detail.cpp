// An opened ride: its title and totals, its figures, its power, heart rate, cadence and speed
// over the whole ride (pauses as gaps), its laps, its power curve against the rider's best of
// the 90 days before, and the time it spent in each zone. It only reads the model; Back and
// Esc return to the history.
#include "app/pelmora_app.hpp"
#include "ui/charts/axis_text.hpp"
#include "ui/charts/line_plot.hpp"
#include "ui/charts/power_curve_points.hpp"
#include "ui/components.hpp"
#include "ui/free_ride_card.hpp"
#include "ui/history_text.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <cmath>

namespace pelmora::ui {
namespace {

constexpr float kChartHeight = 150;
// Rough number of points kept on the W′ line. w_prime_chart divides the ride's point count by it
// to get its step, so a larger value gives a denser line.
constexpr std::size_t kThinLinePoints = 1500;
// Indexed from zero and shown as Z1 to Z7. zone_bars takes the array length from both this list
// and the seconds, so a list of another length than secs_in_power_zone does not compile.
const char* const kPowerZoneNames[] = {"Active recovery", "Endurance", "Tempo",        "Threshold",
                                       "VO2 max",         "Anaerobic", "Neuromuscular"};
const char* const kHrZoneNames[] = {"Recovery", "Endurance", "Tempo", "Threshold", "VO2 Max"};

// The format is checked only when it runs, because of fmt::runtime: it must hold one placeholder
// that suits a float, or fmt throws. An empty value gives "--" and the format is not used.
std::string figure(const std::optional<float>& v, const char* format) {
    return v ? fmt::format(fmt::runtime(format), *v) : std::string("--");
}

// Takes any range whose items have a name and a value. Both callers pass six, which fills the six
// columns in one row; a seventh item would start a second row.
template <typename Figures>
void figure_cards(const char* id, const Figures& figures) {
    // ImGui wants EndTable only after a BeginTable that returned true, hence the early return.
    if (!ImGui::BeginTable(id, 6, ImGuiTableFlags_SizingStretchSame)) return;
    for (const auto& f : figures) {
        ImGui::TableNextColumn();
        framed(dashboard_card_frame(), [&] {
            label(f.name, font_medium(11), TEXT_MUTED);
            label(f.value, font_black(22), TEXT);
        });
    }
    ImGui::EndTable();
}

void figures_row(const app::RideDetail& d) {
    // Null when the ride has no analysis. The cards are still drawn then, with "--" in each, so
    // the row keeps its shape.
    const core::RideMetrics* m = d.analysis ? &d.analysis->metrics : nullptr;
    // Reads one optional figure through the given picker, or gives an empty one without an
    // analysis. That way figure() handles a missing analysis and a missing figure alike.
    const auto from = [m](auto pick) -> std::optional<float> {
        return m ? pick(*m) : std::nullopt;
    };
    const struct {
        const char* name;
        std::string value;
    } figures[] = {
        {"NORMALIZED POWER", m ? fmt::format("{:.0f} W", m->normalized_power_w) : "--"},
        {"INTENSITY", figure(from([](auto& x) { return x.intensity_factor; }), "{:.2f}")},
        {"TRAINING STRESS", figure(from([](auto& x) { return x.training_stress; }), "{:.0f}")},
        {"WORK", m ? fmt::format("{:.0f} kJ", m->work_kj) : "--"},
        {"VARIABILITY", figure(from([](auto& x) { return x.variability_index; }), "{:.2f}")},
        {"EFFICIENCY", figure(from([](auto& x) { return x.efficiency_factor; }), "{:.2f}")},
    };
    figure_cards("##figures", figures);
}

// What the history card shows, and the maxima beside the averages.
void totals_row(const app::RideDetail& d) {
    const core::RideRecord& r = d.record;
    // A heart rate of 0 stands for no reading and shows as "--". Power has no such rule: an
    // average of 0 is printed as "0 W".
    const auto bpm = [](std::uint16_t v) {
        return v ? fmt::format("{} bpm", v) : std::string("--");
    };
    // The cadence card depends on two values. An average of 85 with a maximum of 102 gives "85 /
    // 102 rpm", without a maximum "85 / -- rpm", and an average of 0 gives "--" whatever the
    // maximum is.
    const struct {
        const char* name;
        std::string value;
    } figures[] = {
        {"AVG POWER", fmt::format("{} W", r.avg_power_w)},
        {"MAX POWER", fmt::format("{} W", r.max_power_w)},
        {"AVG HEART RATE", bpm(r.avg_hr_bpm)},
        {"MAX HEART RATE", bpm(r.max_hr_bpm)},
        {"CADENCE AVG / MAX",
         r.avg_cadence_rpm
             ? fmt::format("{} / {}", r.avg_cadence_rpm,
                           d.max_cadence_rpm ? fmt::format("{:.0f} rpm", *d.max_cadence_rpm)
                                             : std::string("-- rpm"))
             : std::string("--")},
        {"CALORIES", fmt::format("{} kcal", r.calories_kcal)},
    };
    figure_cards("##totals", figures);
}

// One chart of the ride: each stretch between pauses its own line.
void ride_chart(const char* id, const char* title, const char* name, const char* unit,
                Color32 colour, const app::RideDetail& d,
                std::optional<float> app::DetailPoint::*value) {
    // `value` points to the member of DetailPoint to plot, so one function serves power, heart
    // rate, cadence and speed. A point without that reading is skipped and does not break the
    // line; only a new stretch does.
    framed(dashboard_card_frame(), [&] {
        card_header(title, colour);
        charts::LinePlot plot(id, kChartHeight);
        plot.include_y(0)
            .x_text(charts::minutes_tick_text, charts::minutes_clock_text)
            .y_text(charts::with_unit(unit));
        // A workout's target lies under the power line, as on the ride screen.
        const bool with_target = value == &app::DetailPoint::power_w;
        for (const auto& stretch : d.stretches) {
            // Fresh for each stretch, since both are moved into the plot below. Sharing them
            // across stretches would join the line over a pause.
            charts::Points points;
            charts::Points target;
            for (const auto& p : stretch) {
                if (const auto v = p.*value) points.emplace_back(p.minute, *v);
                if (with_target && p.target_w) target.emplace_back(p.minute, *p.target_w);
            }
            // A stretch without a single reading adds no line, as when no heart rate was recorded.
            if (!points.empty()) plot.line(std::move(points), colour, 1.5f, true, name);
            if (!target.empty()) plot.line(std::move(target), ZONE_SLATE, 2.5f, false, "Target");
        }
        plot.draw();
    });
}

// Without laps even the heading is left out. Otherwise there is one row per lap, numbered from 1
// by its place in the list.
void laps_table(const app::RideDetail& d) {
    if (d.laps.empty()) return;
    label("LAPS", font_black(13), TEXT_MUTED);
    constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchSame;
    if (!ImGui::BeginTable("##laps", 8, kFlags)) return;
    for (const char* h :
         {"Lap", "Time", "Target", "Avg power", "NP", "Max power", "Avg HR", "Cadence"}) {
        ImGui::TableSetupColumn(h);
    }
    ImGui::TableHeadersRow();
    for (std::size_t i = 0; i < d.laps.size(); ++i) {
        const app::LapFigures& lap = d.laps[i];
        ImGui::TableNextRow();
        // In the order of the headers above, eight of each, matching the column count given to
        // BeginTable. A new column has to be added in all three places.
        const std::string cells[] = {
            std::to_string(i + 1),
            ride_duration_text(lap.riding_secs),
            lap.target_w ? fmt::format("{:.0f} W", *lap.target_w) : "--",
            fmt::format("{:.0f} W", lap.avg_power_w),
            fmt::format("{:.0f} W", lap.normalized_power_w),
            fmt::format("{:.0f} W", lap.max_power_w),
            lap.avg_hr_bpm ? fmt::format("{:.0f} bpm", *lap.avg_hr_bpm) : "--",
            lap.avg_cadence_rpm ? fmt::format("{:.0f} rpm", *lap.avg_cadence_rpm) : "--",
        };
        for (const auto& c : cells) {
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(c.c_str());
        }
    }
    ImGui::EndTable();
}

// "5 s", "1 min", "20 min", "60 min".
std::string effort_duration_text(std::uint32_t secs) {
    // Whole minutes only: the division drops the rest, so 90 s would read "1 min".
    return secs < 60 ? fmt::format("{} s", secs) : fmt::format("{} min", secs / 60);
}

// One row per effort duration, comparing this ride with the earlier best. Missing values show as
// "--", so a duration longer than the ride can still show what was ridden before.
void best_efforts_table(const app::RideDetail& d) {
    label("BEST EFFORTS", font_black(13), TEXT_MUTED);
    constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchSame;
    if (!ImGui::BeginTable("##best_efforts", 4, kFlags)) return;
    for (const char* h : {"Duration", "This ride", "Best of the 90 days before", "Ridden on"}) {
        ImGui::TableSetupColumn(h);
    }
    ImGui::TableHeadersRow();
    for (const app::BestEffort& e : d.best_efforts) {
        ImGui::TableNextRow();
        // A new best needs a figure from this ride that is strictly higher than the earlier one,
        // or no earlier one at all; a tie does not count. The unrounded watts are compared, so
        // 250.4 against 250.1 is a new best though both cells read "250 W".
        const bool new_best =
            e.this_ride_w && (!e.best_90_days_w || *e.this_ride_w > *e.best_90_days_w);
        const std::string cells[] = {
            effort_duration_text(e.secs),
            e.this_ride_w ? fmt::format("{:.0f} W{}", *e.this_ride_w, new_best ? "  new best" : "")
                          : "--",
            e.best_90_days_w ? fmt::format("{:.0f} W", *e.best_90_days_w) : "--",
            e.best_ridden_at ? ride_date_text(*e.best_ridden_at) : "--",
        };
        // Goes by index because the colour depends on the column: only cell 1, this ride's figure,
        // turns to the accent colour on a new best.
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            ImGui::TableNextColumn();
            label(cells[i], font_medium(14), i == 1 && new_best ? ACCENT : TEXT);
        }
    }
    ImGui::EndTable();
}

// Each curve is added only if it has points, so a ride without an analysis still shows the 90-day
// line, and a first ride shows its own line alone.
void power_curve_chart(const app::RideDetail& d) {
    framed(dashboard_card_frame(), [&] {
        card_header("POWER CURVE", POWER_ORANGE);
        label("This ride against your best of the 90 days before it", font_medium(11), TEXT_MUTED);
        charts::LinePlot plot("##power_curve", kChartHeight);
        plot.include_y(0)
            .include_x(0)
            .x_text(charts::curve_duration_text)
            .y_text(charts::with_unit("W"));
        if (d.analysis && !d.analysis->power_curve.empty()) {
            plot.line(charts::power_curve_points(d.analysis->power_curve), POWER_ORANGE, 2.5f, true,
                      "This ride");
        }
        if (!d.best_90_days.empty()) {
            plot.line(charts::power_curve_points(d.best_90_days), TEXT_MUTED, 1.5f, false,
                      "90-day best");
        }
        charts::mark_curve_times(plot);
        plot.draw();
    });
}

// N is deduced from the seconds and the names together, which keeps names[z] in range for each
// zone.
template <std::size_t N>
void zone_bars(const char* title, const std::array<std::uint32_t, N>& secs,
               const char* const (&names)[N]) {
    framed(dashboard_card_frame(), [&] {
        card_header(title, TEXT_MUTED);
        // Shares are of the time spent in the zones, not of the whole ride: 600 s out of 2400 s
        // gives 0.25, shown as "25%". Each is rounded on its own, so the figures may not add up to
        // exactly 100.
        std::uint32_t total = 0;
        for (const auto s : secs) total += s;
        for (std::size_t z = 0; z < N; ++z) {
            // A total of 0 gives empty bars and "0%" instead of a division by zero.
            const float share = total ? static_cast<float>(secs[z]) / total : 0.0f;
            label(fmt::format("Z{} {}  \u00b7  {}  \u00b7  {:.0f}%", z + 1, names[z],
                              ride_duration_text(secs[z]), 100 * share),
                  font_medium(12), TEXT);
            // Colours are asked for zones 1 to 5 only, so power zones 6 and 7 share the colour of
            // zone 5.
            const Color32 colour = zone_color(static_cast<int>(std::min<std::size_t>(z + 1, 5)));
            zone_bar(colour, colour, colour, share);
        }
    });
}

// Riding time as "42:10" or "1:02:05".
std::string riding_time_text(std::uint32_t secs) {
    // 3725 s gives 1 hour, 62 % 60 = 2 minutes and 5 seconds. This one is local to the file; the
    // function of the same name in ride_text.cpp also writes the hours when they are 0, so 2530 s
    // is "42:10" here and "0:42:10" there.
    if (secs >= 3600) return fmt::format("{}:{:02}:{:02}", secs / 3600, secs / 60 % 60, secs % 60);
    return fmt::format("{}:{:02}", secs / 60, secs % 60);
}

// Under the power: how deep the ride went into W′, and the efforts that took 2 kJ or more.
void w_prime_chart(const app::RideDetail& d) {
    if (!d.w_prime) return;
    // The balance moves smoothly: a point every few seconds draws the same line, and keeps a
    // long ride's page within what one draw list holds beside the other charts.
    std::size_t seconds = 0;
    // Counts the points of the stretches, taking each as one second of riding.
    for (const auto& stretch : d.stretches) seconds += stretch.size();
    // 5400 points give 5400 / 1500 = 3, so every third is kept. The division rounds down, so up to
    // 2999 points the step is 1 and nothing is dropped; max() keeps the step from being 0, which
    // the modulo below could not take.
    const std::size_t every = std::max<std::size_t>(1, seconds / kThinLinePoints);
    framed(dashboard_card_frame(), [&] {
        card_header("W\u2032 BALANCE (kJ)", ZONE_YELLOW);
        charts::LinePlot plot("##detail_w_prime", kChartHeight);
        plot.include_y(0)
            .x_text(charts::minutes_tick_text, charts::minutes_clock_text)
            .y_text(charts::with_unit_1("kJ"));
        // Runs on from one stretch to the next, so the thinning does not restart after a pause.
        std::size_t n = 0;
        for (const auto& stretch : d.stretches) {
            charts::Points points;
            for (std::size_t i = 0; i < stretch.size(); ++i, ++n) {
                // The last point of a stretch is kept whatever its number, so the line reaches the
                // moment of the pause.
                const bool kept = n % every == 0 || i + 1 == stretch.size();
                if (kept && stretch[i].w_prime_kj) {
                    points.emplace_back(stretch[i].minute, *stretch[i].w_prime_kj);
                }
            }
            if (!points.empty()) plot.line(std::move(points), ZONE_YELLOW, 1.5f, false, "W\u2032");
        }
        plot.draw();
    });
    const core::WPrimeSummary& s = d.w_prime->summary;
    std::string matches;
    // Builds a list such as "8.4 kJ at 12:30, 3.1 kJ at 1:02:05", from joules and seconds. The
    // separator comes before each entry but the first, told by the string still being empty.
    for (const core::WPrimeMatch& m : s.matches) {
        matches += fmt::format("{}{:.1f} kJ at {}", matches.empty() ? "" : ", ", m.joules / 1000.0f,
                               riding_time_text(m.start_secs));
    }
    label(fmt::format("Lowest W\u2032 {:.1f} kJ at {}  \u00b7  CP {} W, W\u2032 {:.1f} kJ",
                      s.lowest_joules / 1000.0f, riding_time_text(s.lowest_at_secs),
                      d.w_prime->critical_power.cp_watts,
                      d.w_prime->critical_power.w_prime_joules / 1000.0),
          font_medium(13), TEXT);
    // Wrapped to the width left on the page, since a ride with many matches gives a long list.
    wrapped_label(s.matches.empty()
                      ? std::string("No matches burnt")
                      : fmt::format("Matches burnt: {} ({})", s.matches.size(), matches),
                  font_medium(13), TEXT_MUTED, ImGui::GetContentRegionAvail().x);
}

}  // namespace

void draw_ride_detail_page(app::PelmoraApp& app) {
    const ImGuiIO& io = ImGui::GetIO();
    // Esc is left alone while a text field has the keyboard. The last argument turns off key
    // repeat, so holding the key counts once.
    if (top_bar_button("Back") ||
        (!io.WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))) {
        app.close_ride();
        // Leaves at once, so nothing below reads the detail of the ride just closed.
        return;
    }
    const auto& detail = app.ride_detail();
    // With no detail to show, the page is only its Back button.
    if (!detail) return;
    const app::RideDetail& d = *detail;
    ImGui::SameLine(0, 12);
    label(d.record.title, font_black(22), TEXT);
    ImGui::SameLine();
    // A link button appears only if that service has an address for this ride.
    const bool on_intervals = app.intervals().activity_url(d.record.id).has_value();
    const bool on_strava = app.strava().activity_url(d.record.id).has_value();
    // Reserves room for the buttons that follow: 140 for "Open Ride File", which is always there,
    // plus 150 for Strava and 190 for intervals.icu, so 480 with both. A longer caption needs its
    // number raised too.
    same_line_right(140 + (on_intervals ? 190 : 0) + (on_strava ? 150 : 0));
    if (on_strava) {
        if (top_bar_button("View on Strava")) app.open_on_strava(d.record.id);
        ImGui::SameLine(0, 8);
    }
    if (on_intervals) {
        if (top_bar_button("Open on intervals.icu")) app.open_on_intervals(d.record.id);
        ImGui::SameLine(0, 8);
    }
    if (top_bar_button("Open Ride File")) app.show_ride_file();
    std::string facts = fmt::format(
        "{}  \u00b7  {}  \u00b7  {}", ride_date_text(d.record.started_at),
        ride_duration_text(d.record.duration_secs), ride_distance_text(d.record.distance_km));
    // The separator is added together with the climb, so a ride without climb text does not end in
    // a stray dot.
    if (const std::string climb = ride_climb_text(d.record.elevation_m, d.descent_m);
        !climb.empty()) {
        facts += "  \u00b7  " + climb;
    }
    label(facts, font_medium(13), TEXT_MUTED);
    if (d.ramp_test) {
        label(ramp_result_text(d.ramp_test->best_minute_w, d.ramp_test->ftp), font_black(18),
              ZONE_YELLOW);
    }
    for (const auto& line : app.upload_lines(d.record.id)) {
        // The colour hangs on the first word of the line: "Uploaded" is accented, "Waiting" is
        // muted, and any other start is shown as an error. Rewording those lines where they are
        // made changes their colour here.
        const bool uploaded = line.rfind("Uploaded", 0) == 0;
        const bool waiting = line.rfind("Waiting", 0) == 0;
        label(line, font_medium(12), uploaded ? ACCENT : (waiting ? TEXT_MUTED : ERROR_RED));
    }
    gap(8);
    figures_row(d);
    totals_row(d);
    gap(8);
    // A file problem replaces only the charts over time and the laps. The cards above and the best
    // efforts and power curve below are drawn either way.
    if (d.file_problem) {
        label(fmt::format("No seconds to show: {}", *d.file_problem), font_medium(13),
              WARNING_AMBER);
    } else {
        ride_chart("##detail_power", "POWER", "Power", "W", POWER_ORANGE, d,
                   &app::DetailPoint::power_w);
        w_prime_chart(d);
        ride_chart("##detail_hr", "HEART RATE", "Heart rate", "bpm", HR_RED, d,
                   &app::DetailPoint::heart_rate_bpm);
        ride_chart("##detail_cadence", "CADENCE", "Cadence", "rpm", CADENCE_CYAN, d,
                   &app::DetailPoint::cadence_rpm);
        ride_chart("##detail_speed", "SPEED", "Speed", "km/h", ACCENT, d,
                   &app::DetailPoint::speed_kmh);
        gap(8);
        laps_table(d);
    }
    gap(8);
    best_efforts_table(d);
    gap(8);
    power_curve_chart(d);
    // The zone times live in the analysis, so both cards are left out without one.
    if (d.analysis) {
        gap(8);
        zone_bars("TIME IN POWER ZONES", d.analysis->metrics.secs_in_power_zone, kPowerZoneNames);
        gap(8);
        zone_bars("TIME IN HEART-RATE ZONES", d.analysis->metrics.secs_in_hr_zone, kHrZoneNames);
    }
}

}  // namespace pelmora::ui
