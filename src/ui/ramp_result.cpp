// After a ramp test: its best minute and the FTP it gives, with "Save FTP" and "Keep {} W"; a
// result far below the rider's FTP says so and offers keeping it first.
// Drawn over whatever page is open until the rider answers.
#include "app/pelmora_app.hpp"
#include "core/ramp_test.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/update_parts.hpp"

#include <fmt/format.h>
#include <imgui.h>

namespace pelmora::ui {

std::string ramp_result_text(float best_minute_w, std::uint16_t ftp) {
    return fmt::format("Ramp test: best minute {:.0f} W \u2192 FTP {} W", best_minute_w, ftp);
}

void draw_ramp_result(app::PelmoraApp& app) {
    const auto& result = app.ramp_result();
    if (!result) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("Ramp Test", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    note_window_title("Ramp Test");
    label(ramp_result_text(result->best_minute_w, result->ftp), font_black(20), TEXT);
    const bool much_lower = core::ramp_ftp_much_lower(result->ftp, result->current_ftp);
    if (much_lower) {
        // A test ended early or a power reading gone astray should not cut the FTP by a third.
        gap(6);
        label(fmt::format("Much lower than your FTP of {} W", result->current_ftp), font_medium(15),
              WARNING_AMBER);
    }
    gap(12);
    const std::string keep = fmt::format("Keep {} W", result->current_ftp);
    if (much_lower) {
        if (plain_button(keep, font_medium(14))) app.keep_ftp();
        ImGui::SameLine(0, 12);
        if (plain_button("Save FTP", font_medium(14))) app.save_ramp_ftp();
    } else {
        if (plain_button("Save FTP", font_medium(14))) app.save_ramp_ftp();
        ImGui::SameLine(0, 12);
        if (plain_button(keep, font_medium(14))) app.keep_ftp();
    }
    ImGui::End();
}

}  // namespace pelmora::ui
