/*
 * Encodes a text as a QR code and paints it at the layout cursor: a light square first, then one
 * filled rectangle per dark module. The square is then reserved as an item, so what follows is
 * laid out below it.
 */
#include "ui/qr_code.hpp"

#include "ui/palette.hpp"

#include <imgui.h>
#include <qrencode.h>

#include <cmath>
#include <memory>
#include <string>

namespace pelmora::ui {
namespace {

constexpr int kQuietModules = 4;

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

ImU32 packed(Color32 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

}  // namespace

void qr_code(std::string_view text, float size) {
    // The encoder needs a terminated string, which a string_view does not promise.
    const std::string owned(text);
    // Medium error correction: still read from a glossy screen at an angle.
    const std::unique_ptr<QRcode, QrFree> code(
        QRcode_encodeString(owned.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    // Encoding fails for an empty or too long text; nothing is painted and no room is taken.
    if (!code) return;
    const int modules = code->width + 2 * kQuietModules;
    // Whole pixels per module, so every module is sharp.
    const float module = std::max(1.0f, std::floor(size / static_cast<float>(modules)));
    const float side = module * static_cast<float>(modules);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + side, origin.y + side), packed(WHITE));
    const ImU32 dark = packed(WINDOW_BG);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit tells dark from light; the others carry the encoder's own marks.
            if ((code->data[y * code->width + x] & 1) == 0) continue;
            const ImVec2 a(origin.x + static_cast<float>(x + kQuietModules) * module,
                           origin.y + static_cast<float>(y + kQuietModules) * module);
            draw->AddRectFilled(a, ImVec2(a.x + module, a.y + module), dark);
        }
    }
    ImGui::Dummy(ImVec2(side, side));
}

}  // namespace pelmora::ui
