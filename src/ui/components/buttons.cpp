// The three button looks: action buttons, small outlined buttons, navigation tabs.
#include "ui/components.hpp"

#include "ui/item_probe.hpp"
#include "ui/palette.hpp"

#include <algorithm>
#include <string>

namespace pelmora::ui {
namespace {

// What sets one button apart from another in styled_button. A `size` counts only when both of its
// parts are positive; otherwise the button fits its text and padding, and `min_size` is the floor.
struct ButtonLook {
    FontChoice font;
    Color32 text;
    std::optional<Color32> fill;  // none: transparent
    float border_width = 0;
    Color32 border;
    float rounding = 2;
    ImVec2 size{0, 0};      // fixed size when set
    ImVec2 min_size{0, 0};  // else at least this
};

bool styled_button(std::string_view text, const ButtonLook& look) {
    ScopedFont f(look.font);
    // The toolkit wants a terminated string, which a view does not promise. The text is also the
    // widget's ID, so two buttons with equal text in the same ID scope would clash.
    const std::string id(text);
    ImVec2 size = look.size;
    if (size.x <= 0 || size.y <= 0) {
        // The last argument leaves anything after "##" out of the measurement, as it is not drawn.
        // Text 40 wide with 4 of padding per side needs 48, which a minimum of 64 raises to 64.
        const ImVec2 t = ImGui::CalcTextSize(id.c_str(), nullptr, true);
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        size = ImVec2(std::max(t.x + 2 * pad.x, look.min_size.x),
                      std::max(t.y + 2 * pad.y, look.min_size.y));
    }
    const Color32 fill = look.fill.value_or(Color32{0, 0, 0, 0});
    ImGui::PushStyleColor(ImGuiCol_Text, look.text.to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_Button, fill.to_imvec4());
    // Hover and press lighten the fill the way plain buttons do.
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered,
                          look.fill ? fill.to_imvec4() : HOVER_BG.at_alpha(160).to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_ButtonActive,
                          look.fill ? fill.to_imvec4() : PRESSED_BG.at_alpha(200).to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_Border, look.border.to_imvec4());
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, look.border_width);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, look.rounding);
    const bool clicked = ImGui::Button(id.c_str(), size);
    // The hover query and the rectangle refer to the last item, so this has to follow the button
    // before another item is submitted.
    if (look.fill && ImGui::IsItemHovered()) {
        // A filled button shows hover with a light veil instead of a different fill.
        ImGui::GetWindowDrawList()->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                  IM_COL32(255, 255, 255, 18), look.rounding);
    }
    // The counts must match the pushes above, two variables and five colours, or the style leaks
    // into later widgets.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(5);
    note_item(text);
    return clicked;
}

}  // namespace

// A width of zero or less makes styled_button size the button from its text, and then the height
// from the metrics is dropped too.
bool action_button(std::string_view text, bool primary, const LayoutMetrics& metrics, float width) {
    ButtonLook look;
    look.font = primary ? font_black(15) : font_medium(14);
    look.text = TEXT;
    look.fill = primary ? ACCENT.at_alpha(217) : SURFACE;
    look.size = ImVec2(width, metrics.button_height);
    return styled_button(text, look);
}

bool plain_button(std::string_view text, const FontChoice& font) {
    ScopedFont f(font);
    const std::string id(text);
    const bool clicked = ImGui::Button(id.c_str());
    note_item(text);
    return clicked;
}

bool step_button(std::string_view text, ImVec2 size) {
    ButtonLook look;
    look.font = font_black(24);
    look.text = TEXT;
    look.fill = SURFACE;
    look.border_width = 1;
    look.border = BORDER;
    look.rounding = 10;
    look.size = size;
    return styled_button(text, look);
}

// With no fill set, hover and press show as background tints. Longer text widens the button beyond
// 88.
bool top_bar_button(std::string_view text) {
    ButtonLook look;
    look.font = font_medium(12);
    look.text = TEXT_MUTED;
    look.border_width = 1;
    look.border = BORDER;
    look.rounding = 6;
    look.min_size = ImVec2(88, 28);
    return styled_button(text, look);
}

// Only the selected tab has a fill, so it gets the veil on hover, while the others stay
// transparent until hovered or pressed.
bool nav_tab(std::string_view text, bool selected) {
    ButtonLook look;
    look.font = font_medium(13);
    look.text = selected ? TEXT : TEXT_MUTED;
    if (selected) {
        look.fill = SURFACE;
        look.border_width = 1;
        look.border = BORDER;
    }
    look.rounding = 8;
    look.min_size = ImVec2(64, 30);
    return styled_button(text, look);
}

}  // namespace pelmora::ui
