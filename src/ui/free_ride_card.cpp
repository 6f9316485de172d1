/*
 * Draws the free ride's control card and turns clicks and keys into calls on the app.
 * free_ride_card copies the ride's state once and hands that copy to mode_switch and value_row, so
 * the tabs, the title and the value agree within a frame even when a click has just changed the
 * ride. ride_keys steps the same value from the keyboard and does not depend on the card being
 * drawn. No state is kept here between frames.
 */
#include "ui/free_ride_card.hpp"

#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {

// Taken off the height given to free_ride_card to leave room for the hint line.
constexpr float kHintHeight = 22;

std::string value_text(const app::FreeRide& free) {
    if (free.mode == app::FreeRideMode::Erg) return fmt::format("{} W", free.erg_target_w);
    return fmt::format("{:.1f} %", free.grade_percent);
}

// A connected trainer without a control point: the card stays, greyed, and says why.
bool uncontrollable(const app::PelmoraApp& app) {
    const app::TrainerAbility trainer = app.sensors().trainer();
    return trainer.connected && !trainer.controllable;
}

// The width of both tabs is added up before the first is drawn, because the pair is placed from
// the right. Two tabs at the 64 minimum make 128, and with the gap of 6 the row takes 134.
void mode_switch(app::PelmoraApp& app, const app::FreeRide& free) {
    const bool erg = free.mode == app::FreeRideMode::Erg;
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = 0;
    {
        ScopedFont f(font_medium(13));
        for (const char* t : {"ERG", "GRADE"}) {
            width += std::max(64.0f, ImGui::CalcTextSize(t).x + 2 * style.FramePadding.x);
        }
    }
    same_line_right(width + 6);
    // The 6 here is the gap counted in the width above; change both together.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, style.ItemSpacing.y));
    // A click changes the ride at once, but `erg` comes from the copy, so the tabs switch over on
    // the next frame.
    if (nav_tab("ERG", erg)) app.set_free_ride_mode(app::FreeRideMode::Erg);
    ImGui::SameLine();
    if (nav_tab("GRADE", !erg)) app.set_free_ride_mode(app::FreeRideMode::Grade);
    ImGui::PopStyleVar();
}

// – on the left, the value in the middle, + on the right, `height` tall.
void value_row(app::PelmoraApp& app, const app::FreeRide& free, const LayoutMetrics& m,
               float height) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // Square buttons that follow the row's height: a row of 60 gets buttons of 60, a row of 120
    // gets 72, set 24 below its top.
    const ImVec2 button(std::clamp(height, 44.0f, 72.0f), std::clamp(height, 44.0f, 72.0f));
    const float button_y = origin.y + (height - button.y) / 2;
    const bool big = ImGui::GetIO().KeyShift;

    ImGui::SetCursorScreenPos(ImVec2(origin.x, button_y));
    if (step_button("\u2013", button)) app.step_free_ride(-1, big);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width - button.x, button_y));
    if (step_button("+", button)) app.step_free_ride(1, big);

    const ImVec2 centre(origin.x + width / 2, origin.y + height / 2);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (uncontrollable(app)) {
        paint_text_centred(painter, centre, "This trainer cannot be controlled", font_medium(18),
                           TEXT_MUTED);
        note_item("This trainer cannot be controlled");
    } else {
        // The row's height caps the size so that the digits fit: a hero size of 70 in a row of 60
        // becomes 48.
        const float size = std::clamp(std::min(m.hero_value_size, 0.8f * height), 28.0f, 110.0f);
        const bool erg = free.mode == app::FreeRideMode::Erg;
        paint_text_centred(painter, centre, value_text(free), font_black(size),
                           erg ? POWER_ORANGE : ACCENT);
    }
    // The buttons moved the cursor about, so it goes back and the whole row is reserved as one
    // item; what follows then starts below the row.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, height));
}

}  // namespace

void free_ride_card(app::PelmoraApp& app, const LayoutMetrics& m, float height) {
    // A height of 200 gives a card of 178. Under 102 the card stays at 80, and card and hint
    // together are taller than asked.
    const float card_height = std::max(80.0f, height - kHintHeight);
    const FrameStyle style = dashboard_card_frame(card_height);
    // Without a ride, or with one that is no free ride, neither card nor hint is drawn.
    const app::FreeRide* free = app.ride() ? app.ride()->free_ride() : nullptr;
    if (!free) return;
    // A copy: the buttons below change the ride's own.
    const app::FreeRide shown = *free;
    framed(style, [&] {
        // Called with false as well, so that EndDisabled below has its partner in either case.
        ImGui::BeginDisabled(uncontrollable(app));
        card_header(shown.mode == app::FreeRideMode::Erg ? "ERG TARGET" : "ROAD GRADE",
                    CADENCE_CYAN);
        mode_switch(app, shown);
        // The height of the header row: from the top of its last item down to the cursor. The
        // value row gets what is left of the card, but at least 44 for its buttons.
        const float used = ImGui::GetCursorScreenPos().y - ImGui::GetItemRectMin().y;
        value_row(app, shown, m, std::max(44.0f, style.min_content.y - used - 4));
        ImGui::EndDisabled();
    });
    // Takes back the spacing ImGui put after the card and leaves 4 points instead.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 4);
    centred_label(kRideKeysHint, font_medium(12), TEXT_MUTED, ImGui::GetContentRegionAvail().x);
}

void ride_keys(app::PelmoraApp& app) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput) return;
    // The false turns key repeat off: holding Space toggles the pause once instead of flickering.
    if (app.session_active() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Space), false)) {
        app.toggle_pause();
    }
    // Held arrows repeat, as in any number field.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow))) {
        app.step_free_ride(1, io.KeyShift);
    }
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow))) {
        app.step_free_ride(-1, io.KeyShift);
    }
    // ride() is followed without a null test, so an active session has to mean there is a ride.
    // Workouts ridden until failure take neither a skip nor a change of intensity.
    if (app.session_active() && app.ride()->workout() && !app.ride()->workout()->until_failure) {
        if (ImGui::IsKeyPressed(kKeyN, false)) app.skip_interval();
        // Unlike N, these repeat while held.
        if (ImGui::IsKeyPressed(kKeyMinus) || ImGui::IsKeyPressed(kKeyPadMinus)) {
            app.change_intensity(-1);
        }
        if (ImGui::IsKeyPressed(kKeyEqual) || ImGui::IsKeyPressed(kKeyPadPlus)) {
            app.change_intensity(1);
        }
    }
    if (ImGui::IsKeyPressed(kKeyF11, false)) app.set_fullscreen(!app.ui().fullscreen);
    // Escape only leaves full screen; F11 goes both ways.
    if (app.ui().fullscreen && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        app.set_fullscreen(false);
    }
}

}  // namespace pelmora::ui
