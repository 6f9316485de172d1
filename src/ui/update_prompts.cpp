// The "Update available" window and the modal that blocks the application while a required
// update is pending.
#include "ui/update_prompts.hpp"

#include "app/pelmora_app.hpp"
#include "app/viewport.hpp"
#include "ui/components.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/update_parts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {

constexpr float kAvailableWidth = 380;
constexpr float kRequiredWidth = 420;

// Applies to the next window begun, so it must be called right before Begin. The pivot of (0.5,
// 0.5) puts the window's middle, not its corner, on the viewport's centre: (640, 400) in a 1280 by
// 800 viewport at the origin. Setting it on each frame keeps a window centred while it resizes to
// its content.
void anchor_at_centre() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

// Sets a minimum content width and leaves the height to the content. The callers wrap their long
// texts at the same width, so those texts do not widen the card.
FrameStyle card_of_width(const app::PelmoraApp& app, float width) {
    FrameStyle card = hero_card_frame(frame_metrics(app));
    card.min_content = ImVec2(width, 0);
    return card;
}

// Notes that are present but empty count as none, which avoids a gap with nothing under it. A true
// result also makes it valid to dereference the notes.
bool has_notes(const update::UpdateOffer& offer) {
    return offer.notes && !offer.notes->empty();
}

// Optional leaves the switch and shares the general sentence at the end, so the function returns a
// text for any reason. The views point at string literals and stay valid.
std::string_view required_body(update::UpdateReason reason) {
    switch (reason) {
        case update::UpdateReason::BelowMinimum:
            return "This version of Torvel is no longer supported. Install the latest release to "
                   "continue.";
        case update::UpdateReason::MarkedRequired:
            return "A required security or bug-fix update is available. Install it before riding "
                   "again.";
        case update::UpdateReason::Optional:
            break;
    }
    return "Please update Torvel to continue.";
}

// In front of everything: paints the screen black and takes every click that misses the
// modal, so nothing behind it can be used.
void blocking_layer() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    // An alpha of 235 out of 255 is about 92 percent, so the screen behind stays faintly visible.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, Color32::rgb(0, 0, 0).at_alpha(235).to_imvec4());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    // NoNav keeps keyboard and gamepad navigation out of the layer. Its Begin still needs the
    // matching End even though nothing is drawn inside.
    ImGui::Begin("##update_required_layer", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Kept above every other window, whichever was focused last.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

// Needs a stored offer, which it dereferences without a check; draw_update_prompts tests for one
// first. It has to run after blocking_layer in the same frame, because both raise themselves to
// the front and the last one raised ends up on top.
void required_modal(app::PelmoraApp& app, app::Viewport& viewport) {
    const update::UpdateOffer& offer = *app.updates().offer();
    const char* title = offer.reason == update::UpdateReason::MarkedRequired
                            ? "Critical update required"
                            : "Update required";
    anchor_at_centre();
    // One window whatever its title says: the part after "###" is its identity.
    const std::string id = std::string(title) + "###update_required";
    // The null second argument leaves out the title bar's close control, so the window itself
    // offers no way to dismiss the prompt; the buttons are download, check again and quit.
    ImGui::Begin(id.c_str(), nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    note_window_title(title);
    // The card shows the offered version, the reason, the installed version and then any notes.
    // The buttons follow outside it.
    framed(card_of_width(app, kRequiredWidth), [&] {
        label("T", font_black(36), ACCENT);
        label(fmt::format("Torvel {} is required", offer.version), font_black(20), TEXT);
        gap(8);
        wrapped_label(required_body(offer.reason), font_medium(14), TEXT_MUTED, kRequiredWidth);
        gap(6);
        label(fmt::format("Installed version: {}", update::kCurrentVersion), font_medium(13),
              TEXT_MUTED);
        if (has_notes(offer)) {
            gap(10);
            wrapped_label(*offer.notes, font_medium(13), TEXT, kRequiredWidth);
        }
    });
    gap(14);
    download_button(app, font_medium(14));
    ImGui::SameLine();
    if (plain_button("Check Again", font_medium(14))) app.request_update_check();
    ImGui::SameLine();
    if (plain_button("Quit", font_medium(14))) viewport.request_close();
    // Tested here as well as in download_note_line, so that the gap is added only when a line
    // follows it.
    if (app.updates().download_note()) {
        gap(8);
        download_note_line(app, kRequiredWidth);
    }
    // Check Again leaves this window in place; the progress row appears below the buttons for as
    // long as the check is running.
    if (app.updates().check_in_flight()) {
        gap(6);
        check_row(app);
    }
    ImGui::End();
}

// The optional counterpart of the modal, with the same precondition of a stored offer. It has a
// close control and puts no layer over the application.
void available_window(app::PelmoraApp& app) {
    const update::UpdateOffer& offer = *app.updates().offer();
    anchor_at_centre();
    // Begin clears this when the close control is clicked, and "Later" clears it too, so both ways
    // out meet in the single test after End.
    bool open = true;
    ImGui::Begin("Update available", &open,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    note_window_title("Update available");
    framed(card_of_width(app, kAvailableWidth), [&] {
        label(fmt::format("Torvel {} is available", offer.version), font_black(18), TEXT);
        gap(6);
        label(fmt::format("You are running version {}.", update::kCurrentVersion), font_medium(13),
              TEXT_MUTED);
        if (has_notes(offer)) {
            gap(8);
            wrapped_label(*offer.notes, font_medium(13), TEXT, kAvailableWidth);
        }
    });
    gap(12);
    download_button(app, font_medium(13));
    ImGui::SameLine();
    if (plain_button("Later", font_medium(13))) open = false;
    download_note_line(app, kAvailableWidth);
    // The window is finished before the dismissal is passed on, so the offer referenced above is
    // no longer in use when the application changes its state.
    ImGui::End();
    // Its close control or "Later": hidden until a required update shows it again.
    if (!open) app.dismiss_update();
}

}  // namespace

void draw_update_prompts(app::PelmoraApp& app, app::Viewport& viewport) {
    // Without an offer there is nothing to show, and this test is what allows both windows to
    // dereference it.
    if (!app.updates().offer()) return;
    // Blocking is tested before the dismissed flag, so having dismissed an optional offer does not
    // hide a required one.
    if (app.updates().blocking()) {
        blocking_layer();
        required_modal(app, viewport);
    } else if (!app.ui().update_dismissed) {
        available_window(app);
    }
}

}  // namespace pelmora::ui
