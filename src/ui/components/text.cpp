/*
 * Draws the interface's text in two ways: labels that take a place in the window's layout, and
 * text painted straight onto a draw list around a point the caller gives. A label goes through the
 * toolkit's own text call unless its colour is translucent while premultiplied painting is on;
 * then it is measured, laid out and painted here. Either way the text drawn is reported through
 * note_item or note_painted.
 */
#include "ui/components.hpp"

#include "ui/item_probe.hpp"
#include "ui/premultiplied.hpp"

#include <imgui_internal.h>

#include <string>

namespace pelmora::ui {
namespace {

// The toolkit draws its own texts in straight colours; a translucent stored colour takes the
// text's place in the layout as the toolkit would and is painted premultiplied.
void laid_out_text(std::string_view text, Color32 color, float wrap_width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Read before ItemSize, which moves the cursor on; the base offset lines the text up with
    // framed items on the same line.
    const ImVec2 at(window->DC.CursorPos.x,
                    window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    const ImVec2 size =
        ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap_width);
    const ImRect bounds(at, ImVec2(at.x + size.x, at.y + size.y));
    ImGui::ItemSize(size, 0.0f);
    // Clipped text is not painted, but ItemSize has already taken its space, so the layout stays
    // the same while scrolling.
    if (!ImGui::ItemAdd(bounds, 0)) return;
    paint_text(window->DrawList, ImGui::GetFont(), ImGui::GetFontSize(), at, color, text,
               wrap_width);
}

bool toolkit_text(Color32 color) {
    // At alpha 255 premultiplying changes nothing, so the toolkit's straight colour is already
    // right.
    return color.a == 255 || !premultiplied_painting();
}

}  // namespace

void label(std::string_view text, const FontChoice& font, Color32 color) {
    ScopedFont f(font);
    if (toolkit_text(color)) {
        ImGui::PushStyleColor(ImGuiCol_Text, color.to_imvec4());
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopStyleColor();
    } else {
        laid_out_text(text, color, -1.0f);
    }
    note_item(text);
}

void wrapped_label(std::string_view text, const FontChoice& font, Color32 color, float width) {
    ScopedFont f(font);
    if (toolkit_text(color)) {
        ImGui::PushStyleColor(ImGuiCol_Text, color.to_imvec4());
        // The wrap position is an x within the window, not a width: cursor 20 and width 200 wrap
        // at 220.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    } else {
        // A wrap width of zero or less would turn wrapping off.
        laid_out_text(text, color, std::max(width, 1.0f));
    }
    note_item(text);
}

void centred_label(std::string_view text, const FontChoice& font, Color32 color, float width) {
    {
        ScopedFont f(font);
        const float w = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
        // Text 80 wide in a width of 200 moves right by 60; text too wide starts at the cursor.
        if (w < width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - w) / 2);
    }
    label(text, font, color);
}

void paint_text_centred(ImDrawList* painter, ImVec2 centre, std::string_view text,
                        const FontChoice& font, Color32 color) {
    ImFont* baked = resolve_font(font);
    // Measured with the resolved font and size directly, so the current font doesn't matter.
    const ImVec2 size =
        baked->CalcTextSizeA(font.size, FLT_MAX, 0, text.data(), text.data() + text.size());
    const ImVec2 min(centre.x - size.x / 2, centre.y - size.y / 2);
    paint_text(painter, baked, font.size, min, color, text);
    note_painted(text, min, ImVec2(min.x + size.x, min.y + size.y));
}

void paint_text_left(ImDrawList* painter, ImVec2 left_middle, std::string_view text,
                     const FontChoice& font, Color32 color) {
    ImFont* baked = resolve_font(font);
    const ImVec2 size =
        baked->CalcTextSizeA(font.size, FLT_MAX, 0, text.data(), text.data() + text.size());
    const ImVec2 min(left_middle.x, left_middle.y - size.y / 2);
    paint_text(painter, baked, font.size, min, color, text);
    note_painted(text, min, ImVec2(min.x + size.x, min.y + size.y));
}

// Extra vertical space on top of the usual item spacing.
void space(float px) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + px);
}

void gap(float px) {
    // The toolkit has already added the item spacing after the last item: with a spacing of 8,
    // gap(4) moves the cursor up 4 and leaves 4.
    space(px - ImGui::GetStyle().ItemSpacing.y);
}

bool checkbox(std::string_view text, bool* value) {
    ScopedFont f(font_medium(14));
    // The theme's roomy button padding would make the box huge.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 4));
    // Checkbox needs a null-terminated string, which a string_view does not promise; the text is
    // also the widget's ID.
    const std::string id(text);
    const bool changed = ImGui::Checkbox(id.c_str(), value);
    ImGui::PopStyleVar();
    note_item(text);
    return changed;
}

void card_header(std::string_view text, Color32 color) {
    label(text, font_black(13), color);
}

}  // namespace pelmora::ui
