// "New Workout": the draft's blocks, each with its duration and power in percent of FTP and
// buttons to move, duplicate and remove it; buttons that add each kind of block; the profile
// chart with the total time, IF and TSS at the rider's FTP; Save and Cancel. The fields edit a
// copy of the draft, handed to the model when it changed; a button's operation runs after
// that, so it acts on what the rider sees.
#include "app/pelmora_app.hpp"
#include "ui/charts/line_plot.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/update_parts.hpp"
#include "ui/workouts.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <functional>

namespace pelmora::ui {
namespace {

using core::BlockKind;

constexpr struct {
    BlockKind kind;
    const char* name;
} kKinds[] = {{BlockKind::WarmUp, "Warm-up"},      {BlockKind::Steady, "Steady"},
              {BlockKind::Intervals, "Intervals"}, {BlockKind::Ramp, "Ramp"},
              {BlockKind::CoolDown, "Cool-down"},  {BlockKind::FreeRide, "Free ride"}};

const char* kind_name(BlockKind kind) {
    for (const auto& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
    return "";
}

// Minutes in a field, seconds in the block.
void minutes_field(const char* id, std::uint32_t* secs) {
    float minutes = static_cast<float>(*secs) / 60.0f;
    ImGui::SetNextItemWidth(90);
    if (ImGui::DragFloat(id, &minutes, 0.25f, 0.25f, 240.0f, "%.2f min",
                         ImGuiSliderFlags_AlwaysClamp)) {
        *secs = static_cast<std::uint32_t>(std::lround(minutes * 60.0f));
    }
}

// 0 rpm means the block asks for no cadence.
void cadence_field(std::uint32_t* rpm) {
    int value = static_cast<int>(*rpm);
    ImGui::SetNextItemWidth(80);
    if (ImGui::DragInt("##cadence", &value, 0.5f, 0, 150, value == 0 ? "any rpm" : "%d rpm",
                       ImGuiSliderFlags_AlwaysClamp)) {
        *rpm = static_cast<std::uint32_t>(value);
    }
}

void percent_field(const char* id, float* pct) {
    ImGui::SetNextItemWidth(90);
    ImGui::DragFloat(id, pct, 1.0f, 0.0f, 300.0f, "%.0f %%", ImGuiSliderFlags_AlwaysClamp);
}

// A button's operation, run once the frame's field edits are handed over.
using Action = std::function<void()>;

void block_row(app::PelmoraApp& app, core::DraftBlock& b, std::size_t i, Action& action) {
    ImGui::PushID(static_cast<int>(i));
    label(fmt::format("{}. {}", i + 1, kind_name(b.kind)), font_medium(14), TEXT);
    ImGui::SameLine(150);
    switch (b.kind) {
        case BlockKind::Intervals: {
            int repeat = static_cast<int>(b.repeat);
            ImGui::SetNextItemWidth(70);
            if (ImGui::DragInt("##repeat", &repeat, 0.1f, 1, 50, "%d \u00d7",
                               ImGuiSliderFlags_AlwaysClamp)) {
                b.repeat = static_cast<std::uint32_t>(repeat);
            }
            ImGui::SameLine();
            minutes_field("##on", &b.on_secs);
            ImGui::SameLine();
            percent_field("##on_pct", &b.on_pct);
            ImGui::SameLine();
            label("then", font_medium(12), TEXT_MUTED);
            ImGui::SameLine();
            minutes_field("##off", &b.off_secs);
            ImGui::SameLine();
            percent_field("##off_pct", &b.off_pct);
            break;
        }
        case BlockKind::WarmUp:
        case BlockKind::Ramp:
        case BlockKind::CoolDown:
            minutes_field("##duration", &b.duration_secs);
            ImGui::SameLine();
            percent_field("##from", &b.power_pct);
            ImGui::SameLine();
            label("to", font_medium(12), TEXT_MUTED);
            ImGui::SameLine();
            percent_field("##to", &b.power_end_pct);
            break;
        case BlockKind::Steady:
        case BlockKind::FreeRide:
            minutes_field("##duration", &b.duration_secs);
            ImGui::SameLine();
            percent_field("##power", &b.power_pct);
            break;
    }
    ImGui::SameLine();
    cadence_field(&b.cadence_rpm);
    ImGui::SameLine();
    same_line_right(3 * 34 + 56 + 12);
    if (ImGui::Button("\u2191", ImVec2(30, 0))) action = [&app, i] { app.move_block(i, -1); };
    ImGui::SameLine(0, 4);
    if (ImGui::Button("\u2193", ImVec2(30, 0))) action = [&app, i] { app.move_block(i, 1); };
    ImGui::SameLine(0, 4);
    if (ImGui::Button("Copy", ImVec2(52, 0))) action = [&app, i] { app.duplicate_block(i); };
    ImGui::SameLine(0, 4);
    if (ImGui::Button("\u00d7", ImVec2(30, 0))) action = [&app, i] { app.remove_block(i); };
    ImGui::PopID();
}

void summary(app::PelmoraApp& app, const core::WorkoutDraft& draft) {
    const auto made = draft.workout();
    if (const auto* error = std::get_if<std::string>(&made)) {
        label(*error, font_medium(13), WARNING_AMBER);
        return;
    }
    const core::Workout& w = std::get<core::Workout>(made);
    const std::uint16_t ftp = app.config().active_profile().ftp;
    const core::DraftFigures f = core::draft_figures(w, ftp);
    label(fmt::format("{} min  \u00b7  IF {:.2f}  \u00b7  TSS {:.0f}  (FTP {} W)",
                      (f.total_secs + 30) / 60, f.intensity_factor, f.training_stress, ftp),
          font_black(16), TEXT);
    charts::LinePlot plot("##draft_profile", 140);
    workout_axes(plot);
    plot.include_y(0).line(core::profile_samples(w, ftp), POWER_ORANGE, 2.0f, true, "Target");
    plot.draw();
}

void builder_contents(app::PelmoraApp& app, core::WorkoutDraft* draft, Action& action) {
    ImGui::SameLine(0, 8);
    const bool own = !draft->origin.empty();
    // Shipped workouts stay as they are: what the rider changes becomes a file of their own.
    const bool copy = app.builder().is_copy();
    label(own ? "Edit Workout" : (copy ? "Edit a Copy" : "New Workout"), font_black(22), TEXT);
    ImGui::SameLine();
    const char* save = copy ? "Save as copy" : "Save";
    same_line_right(own ? 190 : (copy ? 140 : 90));
    if (own) {
        if (top_bar_button("Delete")) ImGui::OpenPopup("Delete workout");
        ImGui::SameLine(0, 8);
    }
    if (top_bar_button(save)) {
        action = [&app] { app.save_workout_draft(); };
        return;
    }
    if (ImGui::BeginPopupModal("Delete workout", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        note_window_title("Delete workout");
        label(fmt::format("Delete {}? Its file is removed.", draft->name), font_medium(15), TEXT);
        gap(8);
        bool deleted = false;
        if (ImGui::Button("Delete", ImVec2(110, 0))) {
            ImGui::CloseCurrentPopup();
            deleted = true;
        }
        note_item("Confirm delete");
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(110, 0))) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        if (deleted) {
            action = [&app] { app.delete_draft_workout(); };
            return;
        }
    }
    gap(12);
    ImGui::SetNextItemWidth(360);
    ImGui::InputText("##workout_name", &draft->name);
    note_item("Workout name field");
    // Why the last Save or Delete did not happen.
    if (app.ui().status_message) label(*app.ui().status_message, font_medium(13), WARNING_AMBER);
    gap(8);
    summary(app, *draft);
    gap(12);
    for (std::size_t i = 0; i < draft->blocks.size(); ++i)
        block_row(app, draft->blocks[i], i, action);
    gap(12);
    label("ADD", font_black(13), TEXT_MUTED);
    for (const auto& k : kKinds) {
        ImGui::SameLine();
        if (ImGui::Button(k.name)) action = [&app, kind = k.kind] { app.add_block(kind); };
        note_item(k.name);
    }
}

}  // namespace

void draw_workout_builder_page(app::PelmoraApp& app) {
    const auto& open = app.builder().draft();
    if (top_bar_button("Cancel") || !open) {
        app.close_workout_builder();
        return;
    }
    core::WorkoutDraft draft = *open;
    Action action;
    // The fields lie on the page itself, whose colour is the fields' own elsewhere.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, SURFACE.to_imvec4());
    builder_contents(app, &draft, action);
    ImGui::PopStyleColor();
    if (draft != *open) app.edit_workout_draft(std::move(draft));
    if (action) action();
}

}  // namespace pelmora::ui
