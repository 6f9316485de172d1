#include "ui/shell.hpp"

#include "app/pelmora_app.hpp"
#include "ui/fonts.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

namespace pelmora::ui {
namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

}  // namespace

void draw_shell(app::PelmoraApp& app, app::Viewport&) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float top = app.fullscreen ? 62.0f : 56.0f;

    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(ImVec2(vp->Size.x, top));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, PANEL_BG.to_imvec4());
    ImGui::Begin("##top_bar", nullptr, kPanelFlags);
    {
        ScopedFont font(font_black(20));
        ImGui::TextColored(ACCENT.to_imvec4(), "T");
    }
    ImGui::SameLine(0, 0);
    {
        ScopedFont font(font_black(18));
        ImGui::TextUnformatted("orvel");
    }
    ImGui::End();
    ImGui::PopStyleColor();

    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x, vp->Pos.y + top));
    ImGui::SetNextWindowSize(ImVec2(vp->Size.x, vp->Size.y - top));
    ImGui::Begin("##central", nullptr, kPanelFlags);
    ImGui::TextUnformatted(app::page_id(app.page).data());
    ImGui::End();
}

}  // namespace pelmora::ui
