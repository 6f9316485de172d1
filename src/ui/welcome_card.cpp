// A first start's card on the home page: the rider's name, FTP and weight, which set every
// workout's watts and the W/kg, with "Skip" keeping the defaults.
#include "app/pelmora_app.hpp"
#include "app/riders/profile_ranges.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/profile_text.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace pelmora::ui {
namespace {

constexpr float kFieldWidth = 160;

void field_label(const char* text) {
    label(text, font_medium(13), TEXT_MUTED);
}

}  // namespace

// Draws nothing unless the app holds a welcome state, and the trailing gap lies past the same
// early return, so a page without the card gets no stray space.
void draw_welcome_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    if (!app.ui().welcome) return;
    // The widgets edit this copy, which goes back through edit_welcome only in a frame where one
    // of them reported a change.
    storage::RiderProfile typed = *app.ui().welcome;
    bool changed = false;
    FrameStyle card = hero_card_frame(metrics);
    card.min_content = ImVec2(560 - 36, 0);
    framed(card, [&] {
        label("Welcome to Torvel", font_black(20), ACCENT);
        gap(4);
        label("Your FTP sets every workout's watts; your weight gives your W/kg.", font_medium(13),
              TEXT_MUTED);
        gap(10);
        ScopedFont font(font_medium(14));
        if (ImGui::BeginTable("##welcome", 3)) {
            ImGui::TableNextColumn();
            field_label("Your name");
            ImGui::SetNextItemWidth(220);
            // `|=` does not short-circuit, so the later fields are still drawn in a frame where
            // this one changed.
            changed |= ImGui::InputTextWithHint("##welcome_name",
                                                app.riders().active().name.c_str(), &typed.name);
            note_item("Welcome name");
            ImGui::TableNextColumn();
            field_label("FTP (W)");
            ImGui::SetNextItemWidth(kFieldWidth);
            // DragScalar reads the value and both bounds through untyped pointers, so all three
            // must be 16-bit unsigned to match ImGuiDataType_U16.
            auto range = app::kFtpRangeW;
            changed |=
                ImGui::DragScalar("##welcome_ftp", ImGuiDataType_U16, &typed.ftp, 1.0f, &range.min,
                                  &range.max, "%u", ImGuiSliderFlags_AlwaysClamp);
            note_item("Welcome FTP");
            ImGui::TableNextColumn();
            field_label("Weight (kg)");
            ImGui::SetNextItemWidth(kFieldWidth);
            // The drag works on a local value, so weight_step is applied only to a weight the
            // rider moved.
            float weight = typed.weight_kg;
            if (ImGui::DragFloat("##welcome_weight", &weight, 0.5f, app::kWeightRangeKg.min,
                                 app::kWeightRangeKg.max, "%.1f", ImGuiSliderFlags_AlwaysClamp)) {
                typed.weight_kg = weight_step(weight);
                changed = true;
            }
            note_item("Welcome weight");
            ImGui::EndTable();
        }
        gap(10);
        // Edits are handed over before the buttons run, so Save in the same frame finishes with
        // the latest values.
        if (changed) app.edit_welcome(typed);
        if (action_button("Save", true, metrics, 120)) {
            app.finish_welcome();
        } else {
            ImGui::SameLine(0, 12);
            if (action_button("Skip", false, metrics, 120)) app.skip_welcome();
        }
    });
    gap(20);
}

}  // namespace pelmora::ui
