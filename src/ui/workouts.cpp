#include "ui/workouts.hpp"

#include "app/pelmora_app.hpp"
#include "ui/charts/axis_text.hpp"
#include "ui/charts/line_plot.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/palette.hpp"
#include "ui/ride_text.hpp"

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {}  // namespace

void draw_workout_picker(app::PelmoraApp& app, float list_height) {
    {
        ScopedFont f(font_medium(14));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 4));
        if (ImGui::Button("Refresh")) app.reload_workouts();
        ImGui::PopStyleVar();
        note_item("Refresh");
    }
    ImGui::SameLine();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4);
    label(fmt::format("{} workouts", app.workouts().size()), font_medium(12), TEXT_MUTED);
    gap(6);
    ImGui::BeginChild("##workout_list", ImVec2(0, std::clamp(list_height, 160.0f, 320.0f)), false);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    const std::string* previous_category = nullptr;
    for (std::size_t i = 0; i < app.workouts().size(); ++i) {
        const core::Workout& w = app.workouts()[i].workout;
        if (!previous_category || *previous_category != w.category) {
            space(4);
            label(w.category, font_medium(12), ACCENT);
        }
        previous_category = &w.category;
        const std::string text =
            w.until_failure ? ramp_entry_text(w.name) : workout_entry_text(w.name, w.total_secs);
        ImGui::PushID(static_cast<int>(i));
        ScopedFont f(font_medium(14));
        // The toolkit would read "##" in a workout's name as an id marker and cut the label
        // there, so the row is a selectable without visible label and the text is drawn over it
        // on its own, from where the label would have started.
        if (ImGui::Selectable("##entry", app.ui().selected_workout == i)) app.select_workout(i);
        note_item(text);
        ImGui::SameLine(0, 0);
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        if (!w.until_failure) {
            const core::DraftFigures& f = app.workout_figures(i);
            const std::string load = workout_load_text(f.training_stress, f.intensity_factor);
            // The load sits at the right end of the row, out of the name's way.
            const float load_w = ImGui::CalcTextSize(load.c_str()).x;
            ImGui::SameLine(std::max(ImGui::GetCursorPosX() + 12,
                                     ImGui::GetWindowContentRegionMax().x - load_w - 4));
            ImGui::PushStyleColor(ImGuiCol_Text, TEXT_MUTED.to_imgui());
            ImGui::TextUnformatted(load.data(), load.data() + load.size());
            ImGui::PopStyleColor();
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

void draw_workout_preview(app::PelmoraApp& app, float content_height,
                          const LayoutMetrics& metrics) {
    if (!app.ui().selected_workout) {
        space(0.25f * ImGui::GetContentRegionAvail().y);
        label("Select a workout", FontChoice{FontFamily::Proportional, 18}, TEXT_MUTED);
        gap(6);
        label("Choose from the list to preview power profile and duration.", font_medium(13), TEXT);
        return;
    }
    // An index left past the end by a shorter library shows nothing until a new pick.
    if (*app.ui().selected_workout >= app.workouts().size()) return;
    const core::Workout& w = app.workouts()[*app.ui().selected_workout].workout;
    label(w.name, font_black(20), TEXT);
    gap(4);
    // What riding it asks shares the author's line: the profile and its button stay put.
    std::string figures;
    if (w.until_failure) {
        figures = "about 20\u201330 min: ride until you can't hold the step";
    } else {
        const core::DraftFigures& f = app.workout_figures(*app.ui().selected_workout);
        figures = fmt::format("{} min  \u00b7  {}", (f.total_secs + 30) / 60,
                              workout_load_text(f.training_stress, f.intensity_factor));
    }
    label(fmt::format("{}  \u00b7  {}", w.author, figures), font_medium(13), TEXT_MUTED);
    gap(8);
    draw_workout_profile_chart(w, app.config().active_profile().ftp,
                               std::clamp(content_height - 120, 140.0f, 300.0f));
    gap(12);
    if (action_button("Start Workout", true, metrics)) app.start_workout_ride();
}

void draw_workout_profile_chart(const core::Workout& workout, std::uint16_t ftp, float height) {
    charts::LinePlot plot(fmt::format("profile_{}", workout.name), height);
    workout_axes(plot);
    charts::Points points = core::profile_samples(workout, ftp);
    // A ramp test climbs to 2000 W on paper; riders end it near one and a half times their FTP.
    if (workout.until_failure) points = charts::up_to_watts(points, kRampShownFtpShare * ftp);
    plot.line(std::move(points), POWER_ORANGE, 2.5f, true, "Target");
    plot.draw();
}

void workout_axes(charts::LinePlot& plot) {
    plot.x_text(charts::minutes_tick_text, charts::minutes_clock_text)
        .y_text(charts::with_unit("W"));
}

}  // namespace pelmora::ui
