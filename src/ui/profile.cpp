// The profile page: switch, add and remove riders, and edit the active rider. The fields edit a
// copy of the rider, handed to the model when it changed; the model keeps it within the page's
// ranges and saves it on "Save Profile" and when the page is left.
#include "app/pelmora_app.hpp"
#include "app/riders/profile_ranges.hpp"
#include "core/hr_zones.hpp"
#include "core/route/speed_model.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/profile_text.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <chrono>
#include <cmath>

namespace pelmora::ui {
namespace {

using storage::RiderProfile;
using storage::Sex;

constexpr FontChoice kSmall{FontFamily::Proportional, 11};
constexpr float kFieldWidth = 120;

void profile_row(std::string_view text) {
    label(text, font_black(13), TEXT_MUTED);
    gap(4);
}

void unit(std::string_view text) {
    ImGui::SameLine(0, 8);
    label(text, font_medium(13), TEXT_MUTED);
}

// A whole-number drag field; true when the rider changed it this frame.
bool drag_u16(const char* id, std::string_view probe_label, std::uint16_t* value,
              app::ValueRange<std::uint16_t> range) {
    ImGui::SetNextItemWidth(kFieldWidth);
    const bool changed = ImGui::DragScalar(id, ImGuiDataType_U16, value, 1.0f, &range.min,
                                           &range.max, "%u", ImGuiSliderFlags_AlwaysClamp);
    note_item(probe_label);
    return changed;
}

void name_row(RiderProfile& rider) {
    profile_row("Name");
    ScopedFont font(FontChoice{FontFamily::Proportional, 14});
    ImGui::SetNextItemWidth(320);
    // The string grows with the text, so a name longer than the field keeps editing.
    ImGui::InputText("##name", &rider.name);
    note_item("Name field");
}

void avatar_row(RiderProfile& rider) {
    profile_row("Avatar");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::string initials = rider.initial();
    for (unsigned i = 0; i < AVATAR_COLORS.size(); ++i) {
        if (i > 0) ImGui::SameLine(0, 10);
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("##swatch", ImVec2(40, 40));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        note_item(fmt::format("Avatar {}", avatar_color_name(i)));
        const ImVec2 max(min.x + 40, min.y + 40);
        paint_avatar(dl, min, max, initials, i);
        const bool selected = rider.avatar_id == i;
        if (selected) {
            stroke_circle(dl, ImVec2(min.x + 20, min.y + 20), 22, ACCENT, 48, 2.0f);
        }
        if (hovered) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            ImGui::SetTooltip("%s", swatch_tooltip(i, selected).c_str());
        }
        if (clicked) rider.avatar_id = static_cast<std::uint8_t>(i);
    }
    gap(4);
    label(fmt::format("Color: {}", avatar_color_name(rider.avatar_id)), kSmall,
          avatar_color(rider.avatar_id));
}

void sex_row(RiderProfile& rider) {
    profile_row("Sex");
    ImGui::SetNextItemWidth(200);
    const std::string current(sex_label(rider.sex));
    // The arrow would take the toolkit's grey button colour; it belongs to the field.
    ImGui::PushStyleColor(ImGuiCol_Button, SURFACE.to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, SURFACE.to_imvec4());
    const bool open = ImGui::BeginCombo("##sex", current.c_str());
    ImGui::PopStyleColor(2);
    if (open) {
        for (Sex sex : {Sex::Male, Sex::Female, Sex::Other}) {
            const std::string text(sex_label(sex));
            if (ImGui::Selectable(text.c_str(), sex == rider.sex)) rider.sex = sex;
            note_item(text);
        }
        ImGui::EndCombo();
    }
    note_item("Sex field");
}

// Not clamped: a typed weight outside the range is refused with a word, not quietly changed.
void bike_weight_row(app::PelmoraApp& app, RiderProfile& rider) {
    profile_row("Bike weight");
    ImGui::SetNextItemWidth(kFieldWidth);
    float kg = rider.bike_weight_kg.value_or(static_cast<float>(core::kDefaultBikeKg));
    if (ImGui::DragFloat("##bike_weight", &kg, 0.1f, app::kBikeWeightRangeKg.min,
                         app::kBikeWeightRangeKg.max, "%.1f")) {
        if (const auto problem = bike_weight_problem(kg)) {
            app.show_status(*problem);
        } else {
            rider.bike_weight_kg = bike_weight_step(kg);
        }
    }
    note_item("Bike weight field");
    unit("kg");
    label("Moves you along a route with your watts", kSmall, TEXT_MUTED);
}

void body_rows(app::PelmoraApp& app, RiderProfile& rider) {
    profile_row("Height");
    drag_u16("##height", "Height field", &rider.height_cm, app::kHeightRangeCm);
    unit("cm");
    gap(14);

    profile_row("Weight");
    ImGui::SetNextItemWidth(kFieldWidth);
    float weight = rider.weight_kg;
    if (ImGui::DragFloat("##weight", &weight, 0.5f, app::kWeightRangeKg.min,
                         app::kWeightRangeKg.max, "%.1f", ImGuiSliderFlags_AlwaysClamp)) {
        rider.weight_kg = weight_step(weight);
    }
    note_item("Weight field");
    unit("kg");
    gap(14);

    bike_weight_row(app, rider);
    gap(14);

    profile_row("FTP");
    drag_u16("##ftp", "FTP field", &rider.ftp, app::kFtpRangeW);
    unit("watts");
    label("Functional Threshold Power \u2014 used for workout targets and zones", kSmall,
          TEXT_MUTED);
}

// Shown from the rider's values or their defaults; a change keeps the value for good.
void critical_power_rows(RiderProfile& rider) {
    const core::CpValues current = rider.critical_power();
    profile_row("CP");
    std::uint16_t cp = current.cp_watts;
    if (drag_u16("##cp", "CP field", &cp, app::kCpRangeW)) rider.cp_watts = cp;
    unit("watts");
    label("Critical Power \u2014 what you can hold for a long time; follows FTP until set", kSmall,
          TEXT_MUTED);
    gap(14);

    profile_row("W\u2032");
    ImGui::SetNextItemWidth(kFieldWidth);
    float kj = static_cast<float>(current.w_prime_joules) / 1000.0f;
    if (ImGui::DragFloat("##w_prime", &kj, 0.1f, app::kWPrimeRangeJ.min / 1000.0f,
                         app::kWPrimeRangeJ.max / 1000.0f, "%.1f", ImGuiSliderFlags_AlwaysClamp)) {
        rider.w_prime_joules = static_cast<std::uint32_t>(std::lround(kj * 10.0f) * 100);
    }
    note_item("W\u2032 field");
    unit("kJ");
    label("The work you can do above CP before you must ease off", kSmall, TEXT_MUTED);
}

void birth_year_row(RiderProfile& rider, std::optional<std::uint16_t> this_year) {
    profile_row("Birth Year");
    // The shown year is the stored one from the first frame on, so the age and the zones
    // below always follow what the rider sees.
    std::uint16_t year = rider.birth_year.value_or(kDefaultBirthYear);
    drag_u16("##birth_year", "Birth Year field", &year, app::kBirthYearRange);
    rider.birth_year = year;
    if (const auto age = rider.age(this_year)) {
        unit(fmt::format("({} yrs)", *age));
    }
}

void max_hr_row(RiderProfile& rider, std::optional<std::uint16_t> this_year) {
    profile_row("Max Heart Rate");
    const std::uint16_t effective = rider.effective_max_hr_bpm(this_year);
    // Only a value the rider chose is stored; until then the estimate follows the age.
    std::uint16_t shown = rider.max_hr_bpm.value_or(effective);
    if (drag_u16("##max_hr", "Max Heart Rate field", &shown, app::kMaxHrRangeBpm)) {
        rider.max_hr_bpm = shown;
    }
    unit("bpm");
    const std::uint16_t max_hr = rider.effective_max_hr_bpm(this_year);
    label(fmt::format("Estimated from age if not set \u00b7 current zones based on {} bpm max",
                      max_hr),
          kSmall, TEXT);
    gap(8);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    for (int zone = 1; zone <= core::kZoneCount; ++zone) {
        const float left = ImGui::GetCursorScreenPos().x;
        label(fmt::format("Z{}", zone), font_black(11), zone_color(zone));
        // One column for the ranges, whatever the width of each zone's number.
        ImGui::SameLine(0, 0);
        ImGui::SetCursorScreenPos(ImVec2(left + 22, ImGui::GetCursorScreenPos().y));
        label(fmt::format("{} \u2014 {}", core::hr_zone_range_text(zone, max_hr),
                          core::hr_zone_name(zone)),
              kSmall, TEXT);
    }
    ImGui::PopStyleVar();
}

// Only where Apple Health can be used at all.
void health_section(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    gap(16);
    profile_row("Apple Health");
    label("Import height, weight, birth year, and sex from Apple Health", kSmall, TEXT_MUTED);
    gap(8);
    if (action_button("Import from Health", false, metrics)) app.import_profile_from_health();
    if (!app.config().health_sync_enabled) {
        ImGui::SameLine(0, 12);
        if (action_button("Enable Health Sync", false, metrics)) app.connect_health();
    }
}

// What the rider's last six weeks say their FTP is, when it is more than 3 % away.
void ftp_suggestion(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    const auto& suggestion = app.progress().ftp;
    if (!suggestion) return;
    const std::chrono::year_month_day on{suggestion->on};
    gap(10);
    wrapped_label(
        fmt::format("Your rides suggest an FTP of {} W (best 20 min on {} {}: {:.0f} W)",
                    suggestion->ftp, core::month_abbreviation(static_cast<unsigned>(on.month())),
                    static_cast<unsigned>(on.day()), suggestion->best_20min_w),
        font_medium(13), ACCENT, ImGui::GetContentRegionAvail().x);
    if (action_button(fmt::format("Use {} W", suggestion->ftp), false, metrics)) {
        app.use_suggested_ftp();
    }
}

// CP and W′ fitted to the last 90 days' power curve, when they differ from the rider's.
void critical_power_suggestion(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    const auto& suggestion = app.progress().cp_suggestion;
    if (!suggestion) return;
    gap(10);
    wrapped_label(fmt::format("Your rides suggest CP {} W and W\u2032 {:.1f} kJ",
                              suggestion->cp_watts, suggestion->w_prime_joules / 1000.0),
                  font_medium(13), ACCENT, ImGui::GetContentRegionAvail().x);
    ImGui::PushID("critical_power");
    if (action_button("Use", false, metrics)) app.use_suggested_critical_power();
    ImGui::PopID();
}

// Hands the page's copy to the model when the rider changed something.
void keep_edits(app::PelmoraApp& app, const RiderProfile& rider) {
    if (rider != app.config().active_profile()) app.edit_profile(rider);
}

void profile_form(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    // The model brought a value stored out of range into range when the page opened, so what
    // is shown is what is kept; the fields clamp only what is typed.
    RiderProfile rider = app.config().active_profile();
    const auto this_year = app.riders().current_year();
    name_row(rider);
    gap(14);
    avatar_row(rider);
    gap(14);
    sex_row(rider);
    gap(14);
    body_rows(app, rider);
    keep_edits(app, rider);
    // "Use {} W" changes the rider's FTP: the fields below edit the rider as it is now.
    ftp_suggestion(app, metrics);
    rider = app.config().active_profile();
    gap(14);
    birth_year_row(rider, this_year);
    gap(14);
    max_hr_row(rider, this_year);
    gap(14);
    critical_power_rows(rider);
    keep_edits(app, rider);
    critical_power_suggestion(app, metrics);
    if (app.health_available()) health_section(app, metrics);

    gap(20);
    if (action_button("Save Profile", true, metrics)) app.save_profile();
    if (app.config().profiles.size() >= 2) {
        ImGui::SameLine(0, 12);
        if (action_button("Remove Rider", false, metrics)) app.remove_active_rider();
    }
}

}  // namespace

void draw_profile_page(app::PelmoraApp& app) {
    const LayoutMetrics metrics = frame_metrics(app);
    label("Rider Profiles", FontChoice{FontFamily::Proportional, 18}, TEXT);
    gap(4);
    label("Switch riders, set avatars, and save rides per profile", font_medium(13), TEXT_MUTED);
    gap(16);
    framed(hero_card_frame(metrics), [&] {
        draw_profile_switcher(app, ProfileSwitcherOptions{"Selected", 36, 112, 96});
    });
    gap(20);
    framed(hero_card_frame(metrics), [&] { profile_form(app, metrics); });
}

}  // namespace pelmora::ui
