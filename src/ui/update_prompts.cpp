#include "ui/update_prompts.hpp"

#include "app/pelmora_app.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

namespace pelmora::ui {

void draw_update_prompts(app::PelmoraApp& app) {
    if (!app.update_offer) return;
    if (app.update_blocking) {
        draw_update_overlay(app);
    } else if (!app.update_dismissed) {
        draw_update_available_window(app);
    }
}

void draw_update_overlay(app::PelmoraApp& app) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::SetNextWindowBgAlpha(0.92f);
    ImGui::Begin(
        "##update_overlay", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("Update required");
    if (app.update_offer) ImGui::Text("Version %s", app.update_offer->version.c_str());
    ImGui::End();
}

void draw_update_available_window(app::PelmoraApp& app) {
    ImGui::Begin("Update available", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    if (app.update_offer) ImGui::Text("Version %s", app.update_offer->version.c_str());
    if (ImGui::Button("Later")) app.update_dismissed = true;
    ImGui::End();
}

void draw_about_window(app::PelmoraApp& app) {
    if (!app.about_open) return;
    ImGui::Begin("About Torvel", &app.about_open, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::Text("Torvel %s", update::kCurrentVersion);
    ImGui::End();
}

}  // namespace pelmora::ui
