// The history page: the active rider's finished rides as a wrapping grid of cards, newest
// first. It only reads the model.
#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/history_text.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <cmath>

namespace pelmora::ui {
namespace {

// Fixed sizes let the page reserve a card's place without drawing it.
constexpr float kCardWidth = 196;
constexpr float kCardHeight = 248;
constexpr float kThumbHeight = 118;
constexpr float kCardGap = 14;
constexpr Color32 kThumbFill = THUMB_BG;

// The bars are a decoration computed from average power and FTP alone, not the ride's recorded
// course: two rides of equal intensity get the same picture. 150 W at an FTP of 200 gives m =
// 0.75.
void thumbnail(ImDrawList* dl, ImVec2 o, const core::RideRecord& ride, std::uint16_t ftp) {
    fill_rect(dl, o, ImVec2(o.x + kCardWidth, o.y + kThumbHeight), kThumbFill, 10);
    const float m = ride_intensity(ride.avg_power_w, ftp);
    // 14 bars share the card's 196 less 12 of margin on each side and 13 gaps of 4: 120 / 14,
    // about 8.6 points each.
    const float w = (kCardWidth - 24 - 52) / 14;
    const float baseline = o.y + kThumbHeight - 14;
    for (int i = 0; i < 14; ++i) {
        // The sine swings the factor between about 0.5 and 1, so h never passes m. As m is at most
        // 1, a bar is at most 90 tall and its top stays 14 points inside the thumbnail.
        const float h = m * (0.75f + 0.25f * std::sin(5.0f * static_cast<float>(i) / 14.0f));
        const float x = o.x + 12 + (w + 4) * static_cast<float>(i);
        fill_rect(dl, ImVec2(x, baseline - 90 * h), ImVec2(x + w, baseline),
                  CADENCE_CYAN.faded(0.5f + 0.5f * h), 2);
    }
    if (ride.kind == core::RideKind::Workout) {
        const ImVec2 b(o.x + 12, o.y + 12);
        // The badge is translucent: on its own it would let the tallest bars cross its text.
        fill_rect(dl, b, ImVec2(b.x + 64, b.y + 18), kThumbFill, 4);
        fill_rect(dl, b, ImVec2(b.x + 64, b.y + 18), POWER_ORANGE.faded(kBadgeFillShare), 4);
        // Light words on the orange: orange on orange could hardly be read.
        paint_text_centred(dl, ImVec2(b.x + 32, b.y + 9), "WORKOUT",
                           FontChoice{FontFamily::Proportional, 9}, BADGE_TEXT);
    }
}

// True when the card was clicked.
bool ride_card(const core::RideRecord& ride, std::uint16_t ftp, const core::RideAnalysis* analysis,
               const std::vector<std::string>& uploads) {
    // Each card's button is called "##card"; the ride's id keeps them apart for ImGui, so it has
    // to be unique within the page.
    ImGui::PushID(ride.id.c_str());
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // The one item of the card: it takes the click and the place in the layout. The rest is
    // painted at positions counted from `o` and does not move the cursor. The hover test must
    // follow directly, since it asks about the last item.
    const bool clicked = ImGui::InvisibleButton("##card", ImVec2(kCardWidth, kCardHeight));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 end(o.x + kCardWidth, o.y + kCardHeight);
    fill_rect(dl, o, end, PANEL_BG, 10);
    thumbnail(dl, o, ride, ftp);
    // After the thumbnail, whose fill would otherwise cover the border along the top.
    stroke_rect(dl, o, end, (hovered ? ACCENT : BORDER), 10, hovered ? 1.5f : 1.0f);

    const float x = o.x + 12;
    const float y = o.y + kThumbHeight;
    const auto font = [](float size) { return FontChoice{FontFamily::Proportional, size}; };
    paint_text_left(dl, ImVec2(x, y + 14), ride.title, font(15), TEXT);
    paint_text_left(dl, ImVec2(x, y + 32), ride_date_text(ride.started_at), font(11), TEXT_MUTED);
    paint_text_left(dl, ImVec2(x, y + 58),
                    fmt::format("{}  \u00b7  {}", ride_duration_text(ride.duration_secs),
                                ride_distance_text(ride.distance_km)),
                    font(12), TEXT_MUTED);
    paint_text_left(dl, ImVec2(x, y + 76), fmt::format("{:.0f} m elev", ride.elevation_m), font(11),
                    TEXT_MUTED);
    // One line per service, over the thumbnail's top right; long reasons cut to fit.
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        std::string line = uploads[i];
        // Counted in bytes: a line of 31 keeps its first 29 and gets the ellipsis.
        if (line.size() > 30) line = line.substr(0, 29) + "\u2026";
        // The state is read from the line's first word, so the wording of upload_lines decides the
        // colour: anything that starts with neither word is shown as an error.
        const bool uploaded = line.rfind("Uploaded", 0) == 0;
        const bool waiting = line.rfind("Waiting", 0) == 0;
        // Lines are 17 apart and 15 tall, which leaves 2 points between their backgrounds.
        const ImVec2 at(o.x + 84, o.y + 10 + 17 * static_cast<float>(i));
        fill_rect(dl, at, ImVec2(end.x - 8, at.y + 15), kThumbFill, 4);
        paint_text_left(dl, ImVec2(at.x + 4, at.y + 7), line, font(10),
                        uploaded ? ACCENT : (waiting ? TEXT_MUTED : ERROR_RED));
    }
    // An average of 0 stands for a ride without heart rate.
    const std::string hr = ride.avg_hr_bpm ? std::to_string(ride.avg_hr_bpm) : "--";
    // A ride with no analysis yet and one whose analysis has no stress figure both end up as "TSS
    // --".
    const auto stress = analysis ? analysis->metrics.training_stress : std::nullopt;
    paint_text_left(dl, ImVec2(x, y + 94),
                    fmt::format("{} W avg  \u00b7  {}  \u00b7  {} bpm", ride.avg_power_w,
                                training_stress_text(stress), hr),
                    font(11), CADENCE_CYAN);

    // Measured back from the card's lower right corner, 72 wide and 22 tall.
    const ImVec2 pill_max(end.x - 12, end.y - 8);
    const ImVec2 pill_min(pill_max.x - 72, pill_max.y - 22);
    fill_rect(dl, pill_min, pill_max, ACCENT.faded(0.75f), 6);
    paint_text_centred(dl, ImVec2((pill_min.x + pill_max.x) / 2, (pill_min.y + pill_max.y) / 2),
                       fmt::format("{} kcal", ride.calories_kcal), font(11), WHITE);
    ImGui::PopID();
    return clicked;
}

}  // namespace

// Rides are shown in the order app.rides() gives them; nothing is sorted here. The style push
// around the grid and the delayed open_ride at the end both depend on the loop running to its end
// without an early return.
void draw_history_page(app::PelmoraApp& app) {
    const storage::RiderProfile& rider = app.config().active_profile();
    label("Ride History", FontChoice{FontFamily::Proportional, 18}, TEXT);
    gap(4);
    label(fmt::format("Rides for {}", rider.name), font_medium(13), TEXT_MUTED);
    gap(16);

    // The list holds the rides of more than one rider, so a list with entries can still be empty
    // for this one.
    bool any = false;
    for (const auto& ride : app.rides()) any = any || ride.profile_id == rider.id;
    if (!any) {
        label("No rides yet", font_black(22), TEXT_MUTED);
        gap(8);
        label("Complete a ride to see it here", font_medium(14), TEXT_MUTED);
        return;
    }

    draw_progress_section(app);
    gap(16);
    label("RECENT RIDES", font_black(13), TEXT_MUTED);
    if (app.analyses().rebuilding()) {
        ImGui::SameLine();
        label("Working out the rides' figures from their ride files\u2026", font_medium(12),
              TEXT_MUTED);
    }
    gap(10);
    const float width = ImGui::GetContentRegionAvail().x;
    // n cards need n × 196 plus n - 1 gaps of 14; adding one gap to the width lets every card
    // count as 210. A width of 1000 gives 1014 / 210, so 4 cards. The minimum of 1 serves narrow
    // windows and keeps the modulo below from dividing by zero.
    const int per_row = std::max(1, static_cast<int>((width + kCardGap) / (kCardWidth + kCardGap)));
    // The horizontal gap must equal the one in per_row's formula, or the last card of a row would
    // not fit as computed.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kCardGap, kCardGap));
    int column = 0;
    std::optional<std::string> opened;
    for (const auto& ride : app.rides()) {
        if (ride.profile_id != rider.id) continue;
        // Comes before the visibility test, which looks at a card-sized area from the cursor on.
        // Column 0 skips it and so begins a new row.
        if (column > 0) ImGui::SameLine();
        // Cards outside the visible part of the page cost only their place in the layout.
        if (ImGui::IsRectVisible(ImVec2(kCardWidth, kCardHeight))) {
            if (ride_card(ride, rider.ftp, app.analyses().find(ride.id), app.upload_lines(ride.id)))
                opened = ride.id;
        } else {
            ImGui::Dummy(ImVec2(kCardWidth, kCardHeight));
        }
        // Counts only this rider's rides, as the others were skipped above, so no holes appear in
        // the grid.
        column = (column + 1) % per_row;
    }
    ImGui::PopStyleVar();
    // After the loop: opening a ride may change the list the loop walks.
    if (opened) app.open_ride(*opened);
}

}  // namespace pelmora::ui
