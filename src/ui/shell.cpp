/*
 * Lays out one frame of the main window: a bar along the top, a central area holding the current
 * page, and a second bar along the bottom while the page is riding. draw_shell computes the panel
 * rectangles from the main viewport and hands each to draw_panel with a callback that fills it.
 * The table kPages drives both the tabs in the top bar and the choice of page body, so the two
 * cannot disagree. Nothing is kept here between frames: page and fullscreen state are read from
 * the application, and clicks go back to it through calls such as go_to and set_fullscreen.
 */
#include "ui/shell.hpp"

#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/fonts.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

namespace pelmora::ui {
namespace {

// NoBringToFrontOnFocus matters most here: the panels cover the whole viewport, so a click on one
// must not raise it above floating windows such as the update prompt.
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
    // The bars hold a single row and must not scroll, so that is the default. The central panel
    // passes ImGuiWindowFlags_None instead, which lets a page taller than the panel scroll.
    ImGuiWindowFlags extra = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
};

// Dear ImGui reads position, size, fill, border, rounding and padding when Begin runs, so they are
// pushed before it and popped straight after. Popping before body() keeps the panel's look from
// leaking into the child windows and popups the body opens. The pop counts, 3 and 2, must match
// the pushes above.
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
    // Zero spacing joins the two labels into one word despite their different sizes and colours.
    ImGui::SameLine(0, 0);
    // The smaller letters share the capital's baseline.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 20 * 0.75f - 18 * 0.75f);
    label("orvel", font_black(18), TEXT);
}

// Draws the button and, while it is open, its popup. OpenPopup and BeginPopup must use the same id
// within the same window, or the popup would not appear.
void draw_menu(app::PelmoraApp& app) {
    ScopedFont font(font_medium(13));
    ImGui::PushStyleColor(ImGuiCol_Text, TEXT_MUTED.to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    if (ImGui::Button("Menu")) ImGui::OpenPopup("##menu");
    note_item("Menu");
    // Popped before the popup begins, so its entries use the theme's text and button colours and
    // not the muted, transparent ones of the button.
    ImGui::PopStyleColor(2);
    // Applies to the next window begun, here the popup: at least 180 px wide, with no practical
    // upper limit.
    ImGui::SetNextWindowSizeConstraints(ImVec2(180, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopup("##menu")) {
        if (ImGui::MenuItem("About Torvel")) app.open_about();
        note_item("About Torvel");
        if (ImGui::MenuItem("Check for Updates\u2026")) {
            // The answer shows in the About window, whichever page the rider is on: an
            // up-to-date or failed check would otherwise say nothing.
            app.open_about();
            app.request_update_check();
        }
        note_item("Check for Updates\u2026");
        ImGui::EndPopup();
    }
}

void scrolled_home(app::PelmoraApp& app) {
    // A size of (0, 0) makes the child fill what is left of the central panel, so the home page
    // scrolls inside it while limit_width works with 560.
    ImGui::BeginChild("##home_scroll", ImVec2(0, 0), false);
    limit_width(560, [&] { draw_home_page(app); });
    ImGui::EndChild();
}

void scrolled_workout_builder(app::PelmoraApp& app) {
    nav_page("##workout_builder", 0, [&] { draw_workout_builder_page(app); });
}

void scrolled_history(app::PelmoraApp& app) {
    nav_page("##history", 0, [&] { draw_history_page(app); });
}

void scrolled_ride_detail(app::PelmoraApp& app) {
    nav_page("##ride_detail", 0, [&] { draw_ride_detail_page(app); });
}

void scrolled_profile(app::PelmoraApp& app) {
    nav_page("##profile", 560, [&] { draw_profile_page(app); });
}

void scrolled_settings(app::PelmoraApp& app) {
    nav_page("##settings", 0, [&] { draw_settings_page(app); });
}

// Every page once: its top-bar tab (none for the pages a button leads to) and how its body
// is drawn in the central panel.
struct PageEntry {
    app::Page page;
    const char* tab;
    void (*draw)(app::PelmoraApp&);
};

// The order of the rows is the order of the tabs from left to right. A new page needs a row here,
// otherwise draw_page finds no match and leaves the central panel empty.
constexpr PageEntry kPages[] = {
    {app::Page::home, "Home", scrolled_home},
    {app::Page::ride_setup, nullptr, draw_ride_setup_page},
    {app::Page::workout_builder, nullptr, scrolled_workout_builder},
    {app::Page::riding, nullptr, draw_riding_page},
    {app::Page::history, "History", scrolled_history},
    {app::Page::ride_detail, nullptr, scrolled_ride_detail},
    {app::Page::profile, "Profile", scrolled_profile},
    {app::Page::settings, "Settings", scrolled_settings},
};

void draw_tabs(app::PelmoraApp& app) {
    // On the ride page a plain label replaces the tabs, so the top bar offers no way to another
    // page during a ride.
    if (app.ui().page == app::Page::riding) {
        label("RIDING", font_black(13), POWER_ORANGE);
        return;
    }
    // Tracks the first tab actually drawn and not the first row of the table, since rows without a
    // tab are skipped and must not add a gap.
    bool first = true;
    for (const PageEntry& entry : kPages) {
        if (!entry.tab) continue;
        if (!first) ImGui::SameLine(0, 10);
        first = false;
        // An opened ride belongs to the history.
        const app::Page shown =
            app.ui().page == app::Page::ride_detail ? app::Page::history : app.ui().page;
        if (nav_tab(entry.tab, shown == entry.page)) app.go_to(entry.page);
    }
}

// Right-aligned group, read left to right: HR, TRAINER, Fullscreen.
void draw_right_group(app::PelmoraApp& app) {
    const char* text = app.ui().fullscreen ? "Exit Fullscreen" : "Fullscreen";
    float button_w = 0;
    {
        ScopedFont f(font_medium(12));
        // Measured in the 12 px font with the frame padding on both sides, and never under 88 px.
        // With the theme's padding of 16, a 40 px text gives 72 and is raised to 88, while a 70 px
        // text gives 102.
        button_w =
            std::max(88.0f, ImGui::CalcTextSize(text).x + 2 * ImGui::GetStyle().FramePadding.x);
    }
    // Measure the badges by drawing them off to the side would cost a frame of flicker; their
    // widths follow from the text.
    auto badge_w = [](const char* label_text, bool connected) {
        ScopedFont f(font_medium(10));
        const std::string t = std::string(label_text) + (connected ? " CONNECTED" : " OFFLINE");
        // The fixed parts add 36 px to the text's width. They must agree with what
        // connection_badge draws, or the group would no longer end at the right edge.
        return 8 + 14 + 6 + ImGui::CalcTextSize(t.c_str()).x + 8;
    };
    const bool hr = app.sensors().hr_connected();
    const bool trainer = app.sensors().trainer_connected();
    // A power meter or cadence sensor shows its badge once the rider paired one.
    struct Extra {
        const char* name;
        bool paired;
        bool connected;
    };
    const Extra extras[] = {
        {"POWER METER", app.config().saved_devices[core::DeviceRole::PowerMeter].has_value(),
         app.sensors().connected(devices::DeviceRole::PowerMeter)},
        {"CADENCE", app.config().saved_devices[core::DeviceRole::CadenceSensor].has_value(),
         app.sensors().connected(devices::DeviceRole::CadenceSensor)},
    };
    // Each 10 is the gap passed to SameLine below. The two badges and the button are always
    // counted; an extra badge adds its width and one gap only when paired, the same condition the
    // drawing loop uses.
    float total = badge_w("HR", hr) + 10 + badge_w("TRAINER", trainer) + 10 + button_w;
    for (const Extra& e : extras) {
        if (e.paired) total += badge_w(e.name, e.connected) + 10;
    }
    // The offset counts from the window's left edge, so the group starts where its whole width
    // still fits. With a content edge at 1264 and a total of 400 it begins at 864.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - total);
    const float row_y = ImGui::GetCursorPosY();
    for (const Extra& e : extras) {
        if (!e.paired) continue;
        // The height is set again before each item because the badges sit 5 px lower than the
        // button, which returns to row_y.
        ImGui::SetCursorPosY(row_y + 5);
        connection_badge(e.name, e.connected);
        ImGui::SameLine(0, 10);
    }
    ImGui::SetCursorPosY(row_y + 5);
    connection_badge("HR", hr);
    ImGui::SameLine(0, 10);
    ImGui::SetCursorPosY(row_y + 5);
    connection_badge("TRAINER", trainer);
    ImGui::SameLine(0, 10);
    ImGui::SetCursorPosY(row_y);
    if (top_bar_button(text)) app.set_fullscreen(!app.ui().fullscreen);
}

void draw_top_bar(app::PelmoraApp& app) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10, ImGui::GetStyle().ItemSpacing.y));
    // Every part of the bar is placed from this one height: wordmark 4 px down, tabs 1 px down,
    // menu level with it.
    const float row_y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(row_y + 4);
    draw_wordmark();
    ImGui::SameLine(0, 10);
    ImGui::SetCursorPosY(row_y);
    draw_menu(app);
    ImGui::SameLine(0, 10 + 8);
    ImGui::SetCursorPosY(row_y + 1);
    draw_tabs(app);
    draw_right_group(app);
    ImGui::PopStyleVar();
}

void draw_page(app::PelmoraApp& app) {
    // Only the vertical spacing is replaced for the page bodies; the horizontal one keeps its
    // current value.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 12));
    for (const PageEntry& entry : kPages) {
        if (entry.page == app.ui().page) entry.draw(app);
    }
    ImGui::PopStyleVar();
}

}  // namespace

void draw_shell(app::PelmoraApp& app) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Page and fullscreen state are read before the top bar is drawn, so a click there cannot
    // change the panel sizes halfway through this frame.
    const bool fullscreen = app.ui().fullscreen;
    const float top_h = fullscreen ? 62.0f : 56.0f;
    const bool riding = app.ui().page == app::Page::riding;
    // Zero outside a ride, which gives the central panel the full height below the top bar. In an
    // 800 px viewport it gets 800 - 56 = 744 normally and 800 - 62 - 72 = 666 in a fullscreen
    // ride.
    const float bottom_h = riding ? 72.0f : 0.0f;

    draw_panel({"##top_bar", vp->Pos, ImVec2(vp->Size.x, top_h), PANEL_BG, 1.0f,
                ImVec2(16, fullscreen ? 10.0f : 4.0f)},
               [&] { draw_top_bar(app); });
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
}

}  // namespace pelmora::ui
