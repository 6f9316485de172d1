// The ride setup page: free ride, heart-rate zone tiles, the structured workout picker and
// the routes.
#include "app/pelmora_app.hpp"
#include "core/hr_zones.hpp"
#include "core/local_date_time.hpp"
#include "ui/components.hpp"
#include "ui/fonts.hpp"
#include "ui/history_text.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/route_view.hpp"
#include "ui/workouts.hpp"

#include <imgui.h>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {

// One zone tile; true when clicked.
bool zone_tile(int zone, float width, std::uint16_t max_hr) {
    // The tile is an invisible button that takes the mouse and the room in the layout, with the
    // visible parts painted over the same rectangle.
    const Color32 colour = zone_color(zone);
    // Read before the button is placed, because placing it moves the cursor on.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The tiles share the label "##zone"; the pushed zone number is what tells them apart for
    // ImGui.
    ImGui::PushID(zone);
    const bool clicked = ImGui::InvisibleButton("##zone", ImVec2(width, 88));
    ImGui::PopID();
    // Asks about the last item placed, so it has to follow the button directly.
    const bool hovered = ImGui::IsItemHovered();
    note_item(fmt::format("Z{}", zone));
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const ImVec2 max(min.x + width, min.y + 88);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float border = hovered ? 2.0f : 1.5f;
    fill_rect(dl, min, max, (hovered ? colour.faded(0.18f) : SURFACE), 8);
    // Drawn half a border inside the edge, because a stroke is centred on its path. The 2 px hover
    // border is inset by 1 px and stays within the tile.
    stroke_rect(dl, ImVec2(min.x + border / 2, min.y + border / 2),
                ImVec2(max.x - border / 2, max.y - border / 2), colour.faded(0.9f), 8, border);
    const float cx = (min.x + max.x) / 2;
    // The top of the line to be painted. Each text is centred on y plus half its font size, then y
    // moves down by that size and a gap of 6.
    float y = min.y + 10;
    const FontChoice big = font_black(22), name = font_medium(11), range = font_medium(10);
    paint_text_centred(dl, ImVec2(cx, y + big.size / 2), fmt::format("Z{}", zone), big, colour);
    y += big.size + 6;
    paint_text_centred(dl, ImVec2(cx, y + name.size / 2), core::hr_zone_name(zone), name, TEXT);
    y += name.size + 6;
    paint_text_centred(dl, ImVec2(cx, y + range.size / 2), core::hr_zone_range_text(zone, max_hr),
                       range, TEXT_MUTED);
    return clicked;
}

void free_ride_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    framed(hero_card_frame(metrics), [&] {
        label("FREE RIDE", font_black(16), CADENCE_CYAN);
        gap(8);
        // Wraps the text at the right edge of the content area until the matching pop.
        ImGui::PushTextWrapPos(0);
        label("Ride at your own pace. Control grade and ERG target from the ride screen.",
              font_medium(13), TEXT_MUTED);
        ImGui::PopTextWrapPos();
        gap(24);
        if (action_button("Start Free Ride", true, metrics)) app.start_free_ride();
    });
}

// Shows the zones with ranges worked out from the active rider's maximum heart rate, and starts a
// ride held to the zone clicked.
void zone_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    const std::uint16_t max_hr = app.riders().active_max_hr_bpm();
    framed(hero_card_frame(metrics), [&] {
        label("HEART RATE ZONE", font_black(16), HR_RED);
        gap(6);
        ImGui::PushTextWrapPos(0);
        label("Stay in a target HR zone \u2014 great for endurance and recovery rides.",
              font_medium(13), TEXT_MUTED);
        ImGui::PopTextWrapPos();
        gap(12);
        // Five tiles have four gaps of 8 between them, hence 32: 632 px gives (632 - 32) / 5 = 120
        // each. Below 392 px the tiles stop at 72 and the row is wider than the card. The 5 and 32
        // assume that kZoneCount is 5.
        const float width = std::max((ImGui::GetContentRegionAvail().x - 32) / 5, 72.0f);
        // Remembers the click so that the ride starts only after the remaining tiles and the tip
        // are drawn.
        std::optional<int> start;
        for (int zone = 1; zone <= core::kZoneCount; ++zone) {
            if (zone > 1) ImGui::SameLine(0, 8);
            if (zone_tile(zone, width, max_hr)) start = zone;
        }
        gap(8);
        label(fmt::format("Tip: Zone 2 ({}) builds aerobic base",
                          core::hr_zone_range_text(2, max_hr)),
              font_medium(11), TEXT_MUTED);
        if (start) app.start_zone_ride(static_cast<std::uint8_t>(*start));
    });
}

void workout_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    // Follows the profile height but stays between 280 and 420. The picker and the preview both
    // take their height from it.
    const float content_height = std::clamp(metrics.profile_height, 280.0f, 420.0f);
    const FrameStyle style =
        card_frame({.margin_x = 12, .margin_y = 12, .min_height = content_height});
    framed(style, [&] {
        label("STRUCTURED WORKOUT", font_black(16), POWER_ORANGE);
        ImGui::SameLine();
        const auto selected = app.ui().selected_workout;
        // The index is checked against the list before it is used, so a selection past the end
        // only hides the button. The extension must be exactly ".zwo", in lower case.
        const bool editable = selected && *selected < app.workouts().size() &&
                              app.workouts()[*selected].workout.path.extension() == ".zwo";
        // Room for two buttons or for one.
        same_line_right(editable ? 270 : 130);
        if (editable) {
            if (top_bar_button("Edit Workout")) app.open_workout_in_builder(*selected);
            ImGui::SameLine(0, 8);
        }
        if (top_bar_button("New Workout")) app.open_workout_builder();
        gap(12);
        const float width = ImGui::GetContentRegionAvail().x;
        // A split of 36 to 64 percent, with the column spacing taken from the preview. At 1000 px
        // the picker gets 360. The minimums of 220 and 280 win on a narrow page, where the two
        // together may exceed the width.
        const float picker_w = std::max(0.36f * width, 220.0f);
        const float preview_w = std::max(0.64f * width - ImGui::GetStyle().ItemSpacing.x, 280.0f);
        if (ImGui::BeginTable("##workout_columns", 2, ImGuiTableFlags_None)) {
            ImGui::TableSetupColumn("picker", ImGuiTableColumnFlags_WidthFixed, picker_w);
            ImGui::TableSetupColumn("preview", ImGuiTableColumnFlags_WidthFixed, preview_w);
            ImGui::TableNextColumn();
            draw_workout_picker(app, content_height - 60);
            ImGui::TableNextColumn();
            draw_workout_preview(app, content_height, metrics);
            ImGui::EndTable();
        }
    });
}

// Needs a date of the form year-month-day with two digits each for month and day, since it cuts at
// fixed positions; std::stoi throws on anything but digits there. It also drops a leading zero, so
// day "05" reads "5".
std::string planned_day_text(const std::string& date) {
    // "2026-12-16" → "16 Dec"
    const unsigned month = static_cast<unsigned>(std::stoi(date.substr(5, 2)));
    return fmt::format("{} {}", std::stoi(date.substr(8, 2)), core::month_abbreviation(month));
}

void planned_card(app::PelmoraApp& app) {
    const storage::RiderProfile& rider = app.config().active_profile();
    // Returns before the gap, so a rider without a connected account sees no empty space either.
    if (!rider.intervals || !rider.intervals->connected) return;
    gap(16);
    framed(card_frame({.margin_x = 12, .margin_y = 12}), [&] {
        const app::IntervalsLink& link = app.intervals();
        label("PLANNED ON INTERVALS.ICU", font_black(16), ACCENT);
        ImGui::SameLine();
        same_line_right(110);
        if (top_bar_button(link.planned_in_flight() ? "Refreshing\u2026" : "Refresh")) {
            app.refresh_planned();
        }
        gap(8);
        // Shown above the list, not in place of it: workouts already fetched stay available after
        // a failed refresh.
        if (link.planned_problem()) {
            label(*link.planned_problem(), font_medium(13), ERROR_RED);
            gap(6);
        }
        const auto& planned = app.planned_workouts();
        if (planned.empty()) {
            label("Nothing planned for today and the next 6 days", font_medium(13), TEXT_MUTED);
        }
        const auto selected = app.ui().selected_workout;
        for (std::size_t i = 0; i < planned.size(); ++i) {
            const auto& p = planned[i];
            // A planned workout is marked when it equals the one selected in the workout list.
            // They are compared by content because the two lists have separate indexes.
            const bool chosen = selected && *selected < app.workouts().size() &&
                                app.workouts()[*selected].workout == p.workout;
            // ImGui hides what follows "##" but counts it in the item's identity, so the same
            // workout planned twice on one day still makes two separate rows.
            const std::string text =
                fmt::format("{}   \u00b7   {}   \u00b7   {}##planned{}", planned_day_text(p.date),
                            p.workout.name, ride_duration_text(p.workout.total_secs), i);
            ScopedFont f(font_medium(14));
            if (ImGui::Selectable(text.c_str(), chosen)) app.select_planned(i);
        }
        for (const auto& skipped : link.planned_skipped()) {
            label("Skipped " + skipped, FontChoice{FontFamily::Proportional, 11}, WARNING_AMBER);
        }
    });
}

}  // namespace

void draw_ride_setup_page(app::PelmoraApp& app) {
    const LayoutMetrics metrics = frame_metrics(app);
    // The rest of the page is still drawn in the frame of the click.
    if (top_bar_button("Back")) app.go_to(app::Page::home);
    ImGui::SameLine(0, 8);
    label("Choose Your Ride", font_black(22), TEXT);
    gap(16);
    if (ImGui::BeginTable("##ride_kinds", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        free_ride_card(app, metrics);
        ImGui::TableNextColumn();
        zone_card(app, metrics);
        ImGui::EndTable();
    }
    gap(16);
    workout_card(app, metrics);
    gap(16);
    route_card(app, metrics);
    planned_card(app);
}

}  // namespace pelmora::ui
