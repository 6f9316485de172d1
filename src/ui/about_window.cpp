// The About window: the product, its version and the state of the update check.
#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/palette.hpp"
#include "ui/update_parts.hpp"
#include "ui/update_prompts.hpp"

#include <imgui.h>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {

// All widths in the window derive from this one: the heading is centred in it and the card's text
// width is what its margins leave.
constexpr float kContentWidth = 360;
constexpr float kCardMargin = 12;
// 360 less 12 on each side leaves 336.
constexpr float kCardText = kContentWidth - 2 * kCardMargin;

// "T" with "Torvel" beside it, sharing a baseline, centred.
void product_heading() {
    // Both widths must be known before the first letter is drawn, and CalcTextSize measures with
    // the current font, so each text is measured inside its own font scope.
    float letter_w = 0, name_w = 0;
    {
        ScopedFont f(font_black(42));
        letter_w = ImGui::CalcTextSize("T").x;
    }
    {
        ScopedFont f(font_black(24));
        name_w = ImGui::CalcTextSize("Torvel").x;
    }
    const float gap_x = 10;
    // Half of what the two texts and the gap leave free goes to the left. Widths of 30 and 90
    // would give (360 - 30 - 10 - 90) / 2 = 115, added to the cursor so the window's padding still
    // counts.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (kContentWidth - letter_w - gap_x - name_w) / 2);
    const float y = ImGui::GetCursorPosY();
    label("T", font_black(42), ACCENT);
    ImGui::SameLine(0, gap_x);
    // The baseline is taken at three quarters of the font size: 31.5 for the letter and 18 for the
    // name, so the name starts 13.5 lower.
    ImGui::SetCursorPosY(y + 42 * 0.75f - 24 * 0.75f);
    label("Torvel", font_black(24), TEXT);
}

// A running check is tested first, so the result of an earlier one is not shown beside it. A
// status matching no branch leaves just the note line, which follows every branch.
void update_status(app::PelmoraApp& app) {
    if (app.updates().check_in_flight()) {
        check_row(app);
    } else if (std::holds_alternative<update::UpToDate>(app.updates().status())) {
        label("You're on the latest version.", font_medium(13), ACCENT);
    } else if (const auto* available = std::get_if<update::Available>(&app.updates().status())) {
        label(fmt::format("Update available: {}", available->offer.version), font_medium(13),
              WARNING_AMBER);
        download_button(app, font_medium(13));
    } else if (const auto* required = std::get_if<update::Required>(&app.updates().status())) {
        label(fmt::format("Required update: {}", required->offer.version), font_medium(13),
              ERROR_RED);
        download_button(app, font_medium(13));
    } else if (const auto* failed = std::get_if<update::Failed>(&app.updates().status())) {
        // The message can be of any length, so it wraps at the card's text width.
        wrapped_label(failed->message, font_medium(13), TEXT_MUTED, kCardText);
    }
    download_note_line(app, kCardText);
}

void status_card(app::PelmoraApp& app) {
    // The minimum width and the two side margins add up to kContentWidth (336 + 24), so a short
    // status does not narrow the card.
    const FrameStyle card = card_frame({.margin_x = kCardMargin,
                                        .margin_y = kCardMargin,
                                        .full_width = false,
                                        .min_width = kCardText});
    framed(card, [&] {
        update_status(app);
        gap(12);
        if (plain_button("Check for Updates", font_medium(13))) app.request_update_check();
        ImGui::SameLine();
        if (plain_button("Close", font_medium(13))) app.close_about();
    });
}

}  // namespace

void draw_about_window(app::PelmoraApp& app) {
    if (!app.ui().about_open) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of one half puts the window's own centre on the viewport's centre. The Appearing
    // condition places it when it opens and lets the user move it afterwards.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    bool open = true;  // the title bar's close button clears it
    const bool shown =
        ImGui::Begin("About Torvel", &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings);
    if (shown) {
        note_window_title("About Torvel");
        ImGui::Dummy(ImVec2(kContentWidth, 0));  // the content is at least this wide
        product_heading();
        gap(12);
        centred_label(fmt::format("Version {}", update::kCurrentVersion), font_medium(14),
                      TEXT_MUTED, kContentWidth);
        gap(8);
        centred_label("Local-first indoor cycling trainer for Linux.", font_medium(13), TEXT_MUTED,
                      kContentWidth);
        centred_label("\u00a9 2026 The Torvel authors", font_medium(12), TEXT_MUTED, kContentWidth);
        gap(16);
        status_card(app);
    }
    // ImGui needs End for every Begin, even when Begin returned false, so this stays outside the
    // branch.
    ImGui::End();
    if (!open) app.close_about();
}

}  // namespace pelmora::ui
