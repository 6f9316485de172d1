// The strip of rider tiles: pick who rides, or add a rider.
#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

namespace pelmora::ui {
namespace {

// How one tile is painted; the switcher picks one look per tile for each frame from its active and
// hovered state.
struct TileLook {
    Color32 fill;
    float border_width;
    Color32 border;
};

// An invisible button the size of a tile; returns clicked and whether it is hovered.
std::pair<bool, bool> tile_button(const char* id, std::string_view probe_label, ImVec2 size) {
    // The hover test and note_item come straight after the button because the toolkit's item
    // queries answer for the last item submitted. The button also moves the layout cursor, so
    // callers read the tile's corner before calling this.
    const bool clicked = ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    note_item(probe_label);
    return {clicked, hovered};
}

void paint_tile(ImVec2 min, ImVec2 max, const TileLook& look) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    fill_rect(dl, min, max, look.fill, 10);
    // A stroke straddles its path, so the outline is pulled in by half its width, 1 px for a 2 px
    // border; otherwise thicker borders would spill over the tile's edge.
    const float h = look.border_width / 2;
    stroke_rect(dl, ImVec2(min.x + h, min.y + h), ImVec2(max.x - h, max.y - h), look.border, 10,
                look.border_width);
}

}  // namespace

// Lays out one tile per rider and a last one for adding, in a child window that scrolls sideways.
// Each tile is an invisible button with everything visible painted over it by position.
void draw_profile_switcher(app::PelmoraApp& app, const ProfileSwitcherOptions& o) {
    // Room for the horizontal scrollbar is added below the tiles, so it does not cover them when
    // the riders overflow the width.
    const float height = o.tile_height + ImGui::GetStyle().ScrollbarSize;
    ImGui::BeginChild("##riders", ImVec2(ImGui::GetContentRegionAvail().x, height), false,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoBackground);
    // Fetched after BeginChild, so the painting is clipped to the strip.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::string active_id = app.config().active_profile().id;
    // A click is only remembered during the loop, which holds references into the profiles, and is
    // acted on after EndChild.
    std::optional<std::string> switch_to;

    for (std::size_t i = 0; i < app.config().profiles.size(); ++i) {
        const auto& rider = app.config().profiles[i];
        if (i > 0) ImGui::SameLine(0, 12);
        // Every rider's button is called "##tile"; the index keeps their ids apart, even for
        // riders with the same name.
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 min = ImGui::GetCursorScreenPos();
        auto [clicked, hovered] =
            tile_button("##tile", rider.name, ImVec2(o.tile_width, o.tile_height));
        ImGui::PopID();
        const ImVec2 max(min.x + o.tile_width, min.y + o.tile_height);
        const bool active = rider.id == active_id;
        // Active wins over hovered, so the active tile looks the same under the cursor.
        paint_tile(min, max,
                   active    ? TileLook{SURFACE, 2.0f, ACCENT}
                   : hovered ? TileLook{Color32{25, 29, 36, 217}, 1.5f, ACCENT}
                             : TileLook{PANEL_BG, 1.0f, BORDER});
        const float cx = (min.x + max.x) / 2;
        const ImVec2 a_min(cx - o.avatar_size / 2, min.y + 10);
        const ImVec2 a_max(cx + o.avatar_size / 2, min.y + 10 + o.avatar_size);
        paint_avatar(dl, a_min, a_max, rider.initial(), rider.avatar_id);
        if (active) {
            stroke_circle(dl, ImVec2(cx, a_min.y + o.avatar_size / 2), o.avatar_size / 2 + 1,
                          ACCENT, 48, 1.5f);
        }
        const FontChoice name_font = font_black(12);
        paint_text_centred(dl, ImVec2(cx, a_max.y + 6 + name_font.size / 2), rider.name, name_font,
                           active ? TEXT : TEXT_MUTED);
        if (active) {
            const FontChoice badge = font_medium(10);
            paint_text_centred(dl, ImVec2(cx, a_max.y + 22 + badge.size / 2), o.badge_label, badge,
                               ACCENT);
        }
        // The id is copied, so it does not depend on the profile list when the switch runs.
        // Clicking the active rider does nothing.
        if (clicked && !active) switch_to = rider.id;
    }

    ImGui::SameLine(0, 12);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    auto [add_clicked, add_hovered] =
        tile_button("##add_rider", "Add Rider", ImVec2(o.tile_width, o.tile_height));
    const ImVec2 max(min.x + o.tile_width, min.y + o.tile_height);
    paint_tile(min, max,
               add_hovered ? TileLook{SURFACE, 1.5f, ACCENT} : TileLook{PANEL_BG, 1.0f, BORDER});
    const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
    paint_text_centred(dl, ImVec2(c.x, c.y - 8), "+", FontChoice{FontFamily::Proportional, 22},
                       TEXT_MUTED);
    paint_text_centred(dl, ImVec2(c.x, c.y + 14), "Add Rider",
                       FontChoice{FontFamily::Proportional, 11}, TEXT_MUTED);
    ImGui::EndChild();

    if (switch_to) app.switch_rider(*switch_to);
    if (add_clicked) app.add_rider();
}

}  // namespace pelmora::ui
