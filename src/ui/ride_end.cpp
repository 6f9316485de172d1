// The end of a ride: "End ride?" before the ride bar's End Ride takes effect (Esc keeps
// riding, Enter ends it), and the summary of the ride just ended (Enter or Esc closes it).
#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/history_text.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/ride_text.hpp"
#include "ui/update_parts.hpp"

#include <fmt/format.h>
#include <imgui.h>

namespace pelmora::ui {
namespace {

// Opens the window and leaves it open: the caller must call ImGui::End. The pivot of 0.5 puts the
// window's middle, not its corner, at the viewport's centre, and setting it each frame keeps it
// there as either one changes size.
void begin_centred(const char* title) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin(title, nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    note_window_title(title);
}

// True once per press, not while the key is held, and never while a text field has the keyboard.
bool key_pressed(ImGuiKey key) {
    return !ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

}  // namespace

// The first line is the heading: draw_ride_summary sets it larger and brighter. A ride that was
// not kept gives its one sentence in that place.
std::vector<std::string> ride_summary_lines(const app::RideSummary& s) {
    if (!s.kept) return {"Rides under 30 s are not kept"};
    std::vector<std::string> lines{
        s.title,
        fmt::format("Duration {}  \u00b7  Distance {}", riding_time_text(s.duration_secs),
                    ride_distance_text(s.distance_km)),
        fmt::format("Average power {} W  \u00b7  Normalized power {}", s.avg_power_w,
                    s.normalized_power_w ? fmt::format("{:.0f} W", *s.normalized_power_w)
                                         : std::string("--")),
        fmt::format("{}  \u00b7  {} kJ", training_stress_text(s.training_stress), s.energy_kj),
    };
    // An average of 0 means that no heart rate was recorded.
    lines.push_back(s.avg_hr_bpm > 0 ? fmt::format("Average heart rate {} bpm", s.avg_hr_bpm)
                                     : std::string("No heart rate"));
    return lines;
}

void draw_end_ride_question(app::PelmoraApp& app) {
    begin_centred("End ride?");
    label("End ride?", font_black(22), TEXT);
    gap(12);
    // The button has to stand left of the ||: placed after the key test, it would not be drawn in
    // the frame the key is pressed.
    if (plain_button("Keep riding", font_medium(15)) || key_pressed(ImGuiKey_Escape)) {
        app.keep_riding();
    }
    ImGui::SameLine(0, 12);
    if (plain_button("End ride", font_black(15)) || key_pressed(ImGuiKey_Enter)) {
        app.end_workout_ride();
    }
    ImGui::End();
}

void draw_ride_summary(app::PelmoraApp& app) {
    const auto& summary = app.ui().ride_summary;
    if (!summary) return;
    begin_centred("Ride summary");
    const std::vector<std::string> lines = ride_summary_lines(*summary);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        label(lines[i], i == 0 ? font_black(20) : font_medium(16), i == 0 ? TEXT : TEXT_MUTED);
    }
    gap(12);
    bool open = false;
    // Only a kept ride can be opened; otherwise `open` stays false.
    if (summary->kept) {
        open = plain_button("Open Ride", font_medium(15));
        ImGui::SameLine(0, 12);
    }
    const bool done = plain_button("Done", font_black(15)) || key_pressed(ImGuiKey_Enter) ||
                      key_pressed(ImGuiKey_Escape);
    ImGui::End();
    // After the window ends: both change what the next frame draws.
    if (open) {
        app.open_summary_ride();
    } else if (done) {
        app.close_ride_summary();
    }
}

}  // namespace pelmora::ui
