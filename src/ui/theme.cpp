/*
 * Sets the look that the rest of the interface draws with. setup_theme loads the fonts, then
 * writes colours and spacing into the style of the current Dear ImGui context, which windows read
 * from then on. Screens that need something else push a temporary override and pop it again, as
 * the shell's panels do for fill, border and padding.
 */
#include "ui/theme.hpp"

#include "ui/palette.hpp"

#include <imgui.h>

namespace pelmora::ui {
namespace {

// Takes levels from 0 to 255 and returns the 0 to 1 floats the style stores: 60 becomes about
// 0.235 in all three channels.
ImVec4 grey(int n, int alpha = 255) {
    return ImGui::ColorConvertU32ToFloat4(IM_COL32(n, n, n, alpha));
}

void install_colours(ImGuiStyle& style) {
    // Must come first, because it writes the whole colour table and would undo the entries below.
    // Colours not set here keep the dark defaults.
    ImGui::StyleColorsDark(&style);
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = WINDOW_BG.to_imvec4();
    // Transparent, so a child region such as a scrolling page shows the fill of the window behind
    // it.
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = PANEL_BG.to_imvec4();
    c[ImGuiCol_MenuBarBg] = PANEL_BG.to_imvec4();
    c[ImGuiCol_Border] = grey(60);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_Text] = TEXT.to_imvec4();
    c[ImGuiCol_TextDisabled] = TEXT_MUTED.to_imvec4();
    // Text fields and plot backgrounds use the extreme background.
    c[ImGuiCol_FrameBg] = WINDOW_BG.to_imvec4();
    c[ImGuiCol_FrameBgHovered] = HOVER_BG.to_imvec4();
    c[ImGuiCol_FrameBgActive] = PRESSED_BG.to_imvec4();
    // Plain buttons keep the dark defaults' weak fills.
    c[ImGuiCol_Button] = grey(60);
    c[ImGuiCol_ButtonHovered] = grey(70);
    c[ImGuiCol_ButtonActive] = grey(55);
    c[ImGuiCol_Header] = SURFACE.to_imvec4();
    c[ImGuiCol_HeaderHovered] = HOVER_BG.to_imvec4();
    c[ImGuiCol_HeaderActive] = PRESSED_BG.to_imvec4();
    c[ImGuiCol_CheckMark] = TEXT.to_imvec4();
    c[ImGuiCol_SliderGrab] = TEXT_MUTED.to_imvec4();
    c[ImGuiCol_SliderGrabActive] = TEXT.to_imvec4();
    c[ImGuiCol_Separator] = BORDER.to_imvec4();
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = SURFACE.to_imvec4();
    c[ImGuiCol_ScrollbarGrabHovered] = HOVER_BG.to_imvec4();
    c[ImGuiCol_ScrollbarGrabActive] = PRESSED_BG.to_imvec4();
    // The toolkit paints the selection itself, straight, and only inside text fields, whose
    // fill is WINDOW_BG: the stored colour composited over that fill shows the same pixels.
    c[ImGuiCol_TextSelectedBg] = ACCENT.at_alpha(77).over(WINDOW_BG).to_imvec4();
    c[ImGuiCol_NavHighlight] = ImGui::ColorConvertU32ToFloat4(IM_COL32(192, 222, 255, 255));
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.6f);
    c[ImGuiCol_TitleBg] = PANEL_BG.to_imvec4();
    c[ImGuiCol_TitleBgActive] = PANEL_BG.to_imvec4();
    c[ImGuiCol_TitleBgCollapsed] = PANEL_BG.to_imvec4();
    c[ImGuiCol_PlotLines] = ACCENT.to_imvec4();
}

void install_spacing(ImGuiStyle& style) {
    // These are the base values that other code measures with: the shell's top bar, for example,
    // reads FramePadding.x to work out how wide its fullscreen button is.
    style.ItemSpacing = ImVec2(12, 10);
    style.FramePadding = ImVec2(16, 10);
    style.FrameRounding = 2;
    style.WindowRounding = 6;
    style.PopupRounding = 6;
    style.ChildRounding = 6;
    style.GrabRounding = 2;
    style.WindowBorderSize = 1;
    style.FrameBorderSize = 0;
    style.WindowPadding = ImVec2(12, 12);
}

}  // namespace

void setup_theme() {
    // GetStyle needs a current context, so this check has to stand ahead of it.
    if (!ImGui::GetCurrentContext()) return;
    setup_fonts();
    // Has to be a reference: a copy would take the changes and leave the context's style
    // untouched.
    ImGuiStyle& style = ImGui::GetStyle();
    install_colours(style);
    install_spacing(style);
}

}  // namespace pelmora::ui
