#include "ui/shell.hpp"

#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/fonts.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/pairing_prompt.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

namespace pelmora::ui {
namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

// A fixed panel of the main window: fill, border and inner margins.
struct Panel {
    const char* id;
    ImVec2 pos, size;
    Color32 fill;
    float border = 0;
    ImVec2 padding;
    ImGuiWindowFlags extra = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
};

template <class Body>
void draw_panel(const Panel& p, Body&& body) {
    ImGui::SetNextWindowPos(p.pos);
    ImGui::SetNextWindowSize(p.size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, p.fill.to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_Border, BORDER.to_imvec4());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, p.border);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, p.padding);
    ImGui::Begin(p.id, nullptr, kPanelFlags | p.extra);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    body();
    ImGui::End();
}

void draw_wordmark() {
    label("T", font_black(20), ACCENT);
    ImGui::SameLine(0, 0);
    // The smaller letters share the capital's baseline.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 20 * 0.75f - 18 * 0.75f);
    label("orvel", font_black(18), TEXT);
}

void draw_menu(app::PelmoraApp& app) {
    ScopedFont font(font_medium(13));
    ImGui::PushStyleColor(ImGuiCol_Text, TEXT_MUTED.to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    if (ImGui::Button("Menu")) ImGui::OpenPopup("##menu");
    note_item("Menu");
    ImGui::PopStyleColor(2);
    ImGui::SetNextWindowSizeConstraints(ImVec2(180, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopup("##menu")) {
        if (ImGui::MenuItem("About Torvel")) app.about_open = true;
        note_item("About Torvel");
        if (ImGui::MenuItem("Check for Updates\u2026")) app.request_update_check();
        note_item("Check for Updates\u2026");
        ImGui::EndPopup();
    }
}

void draw_tabs(app::PelmoraApp& app) {
    using app::Page;
    if (app.page == Page::riding) {
        label("RIDING", font_black(13), POWER_ORANGE);
        return;
    }
    const struct {
        const char* text;
        Page page;
    } tabs[] = {{"Home", Page::welcome},
                {"History", Page::history},
                {"Profile", Page::profile},
                {"Settings", Page::settings}};
    bool first = true;
    for (const auto& tab : tabs) {
        if (!first) ImGui::SameLine(0, 10);
        first = false;
        if (nav_tab(tab.text, app.page == tab.page)) app.page = tab.page;
    }
}

// Right-aligned group, read left to right: HR, TRAINER, Fullscreen.
void draw_right_group(app::PelmoraApp& app, app::Viewport& viewport) {
    const char* text = app.fullscreen ? "Exit Fullscreen" : "Fullscreen";
    float button_w = 0;
    {
        ScopedFont f(font_medium(12));
        button_w =
            std::max(88.0f, ImGui::CalcTextSize(text).x + 2 * ImGui::GetStyle().FramePadding.x);
    }
    // Measure the badges by drawing them off to the side would cost a frame of flicker; their
    // widths follow from the text.
    auto badge_w = [](const char* label_text, bool connected) {
        ScopedFont f(font_medium(10));
        const std::string t = std::string(label_text) + (connected ? " CONNECTED" : " OFFLINE");
        return 8 + 14 + 6 + ImGui::CalcTextSize(t.c_str()).x + 8;
    };
    const float total = badge_w("HR", app.hr_connected) + 10 +
                        badge_w("TRAINER", app.trainer_connected) + 10 + button_w;
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - total);
    const float row_y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(row_y + 5);
    connection_badge("HR", app.hr_connected);
    ImGui::SameLine(0, 10);
    ImGui::SetCursorPosY(row_y + 5);
    connection_badge("TRAINER", app.trainer_connected);
    ImGui::SameLine(0, 10);
    ImGui::SetCursorPosY(row_y);
    if (top_bar_button(text)) {
        app.fullscreen = !app.fullscreen;
        viewport.set_fullscreen(app.fullscreen);
    }
}

void draw_top_bar(app::PelmoraApp& app, app::Viewport& viewport) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10, ImGui::GetStyle().ItemSpacing.y));
    const float row_y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(row_y + 4);
    draw_wordmark();
    ImGui::SameLine(0, 10);
    ImGui::SetCursorPosY(row_y);
    draw_menu(app);
    ImGui::SameLine(0, 10 + 8);
    ImGui::SetCursorPosY(row_y + 1);
    draw_tabs(app);
    draw_right_group(app, viewport);
    ImGui::PopStyleVar();
}

void draw_page(app::PelmoraApp& app) {
    using app::Page;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 12));
    switch (app.page) {
        case Page::welcome:
            ImGui::BeginChild("##welcome_scroll", ImVec2(0, 0), false);
            limit_width(560, [&] { draw_home_page(app); });
            ImGui::EndChild();
            break;
        case Page::ride_setup:
            draw_ride_setup(app);
            break;
        case Page::riding:
            draw_dashboard(app);
            break;
        case Page::history:
            nav_page("##history", 0, [&] { draw_history_page(app); });
            break;
        case Page::profile:
            nav_page("##profile", 560, [&] { draw_profile_page(app); });
            break;
        case Page::settings:
            nav_page("##settings", 0, [&] { draw_settings_content(app); });
            break;
    }
    ImGui::PopStyleVar();
}

}  // namespace

void draw_shell(app::PelmoraApp& app, app::Viewport& viewport) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float top_h = app.fullscreen ? 62.0f : 56.0f;
    const bool riding = app.page == app::Page::riding;
    const float bottom_h = riding ? 72.0f : 0.0f;

    draw_panel({"##top_bar", vp->Pos, ImVec2(vp->Size.x, top_h), PANEL_BG, 1.0f,
                ImVec2(16, app.fullscreen ? 10.0f : 4.0f)},
               [&] { draw_top_bar(app, viewport); });
    if (riding) {
        draw_panel({"##ride_bar", ImVec2(vp->Pos.x, vp->Pos.y + vp->Size.y - bottom_h),
                    ImVec2(vp->Size.x, bottom_h), PANEL_BG, 1.0f, ImVec2(0, 0)},
                   [&] { draw_ride_bar(app); });
    }
    const float pad = riding ? 20.0f : 12.0f;
    draw_panel({"##central", ImVec2(vp->Pos.x, vp->Pos.y + top_h),
                ImVec2(vp->Size.x, vp->Size.y - top_h - bottom_h), WINDOW_BG, 0.0f,
                ImVec2(pad, pad), ImGuiWindowFlags_None},
               [&] { draw_page(app); });
    draw_pairing_prompt(app);
}

}  // namespace pelmora::ui
