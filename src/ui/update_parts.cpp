/*
 * Small drawing helpers for update windows: they read the update state from the application and
 * pass clicks back to it, keeping no state of their own.
 */
#include "ui/update_parts.hpp"

#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

namespace pelmora::ui {

void download_button(app::PelmoraApp& app, const FontChoice& font) {
    if (plain_button("Download Update", font)) app.open_update_download();
}

void check_row(app::PelmoraApp& app) {
    // Measured in the label's own font, which the lambda releases again before anything is drawn.
    const float line = [] {
        ScopedFont f(font_medium(12));
        return ImGui::GetTextLineHeight();
    }();
    const float y = ImGui::GetCursorPosY();
    spinner(7, TEXT_MUTED);
    ImGui::SameLine(0, 8);
    // Centres the text on a spinner 14 px high, twice its radius of 7: a 12 px line moves down by
    // 1.
    ImGui::SetCursorPosY(y + (14 - line) / 2);
    label("Checking for updates\u2026", font_medium(12), TEXT_MUTED);
    app.request_repaint_soon();  // the spinner turns
}

void download_note_line(const app::PelmoraApp& app, float width) {
    if (app.updates().download_note())
        wrapped_label(*app.updates().download_note(), font_medium(12), TEXT_MUTED, width);
}

void note_window_title(std::string_view title) {
    const ImVec2 pos = ImGui::GetWindowPos();
    note_painted(title, pos,
                 ImVec2(pos.x + ImGui::GetWindowWidth(), pos.y + ImGui::GetFrameHeight()));
}

}  // namespace pelmora::ui
