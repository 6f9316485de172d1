/*
 * Shows the waiting companion's address in a small window over the pages and passes the answer to
 * the app. It is drawn anew each frame for as long as the app reports an address, and keeps no
 * state itself.
 */
#include "ui/pairing_prompt.hpp"

#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/palette.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace pelmora::ui {

void draw_pairing_prompt(app::PelmoraApp& app) {
    const auto address = app.companion_pairing_prompt();
    if (!address) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 puts the window's middle, not its left edge, on the centre line, whatever
    // width the address gives it.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + 72), ImGuiCond_Always,
                            ImVec2(0.5f, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, PANEL_BG.to_imvec4());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 16));
    // Begin's result is not needed: End must follow in any case.
    ImGui::Begin("##companion_pairing", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing);
    // Above the pages whichever was focused last.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    label("Allow " + *address + " to see and control rides?", font_medium(15), TEXT);
    gap(12);
    if (top_bar_button("Allow")) app.allow_companion(*address);
    ImGui::SameLine(0, 10);
    if (top_bar_button("Deny")) app.deny_companion(*address);
    ImGui::End();
    // One pop for each push above; a missing one would carry the style over into later windows.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

}  // namespace pelmora::ui
