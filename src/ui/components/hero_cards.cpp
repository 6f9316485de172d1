// The three big metric cards of the ride screen: heart rate, power, cadence with the target.
#include "ui/components.hpp"

#include "core/hr_zones.hpp"
#include "ui/item_probe.hpp"
#include "ui/palette.hpp"
#include "ui/widget_math.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace pelmora::ui {
namespace {

// A big number followed by its unit, sharing a baseline-ish bottom edge.
void value_with_unit(std::string_view value, const FontChoice& value_font, Color32 value_color,
                     std::string_view unit, const FontChoice& unit_font, Color32 unit_color) {
    // The group makes number and unit one item, so a SameLine after this call continues beside the
    // pair and not just beside the unit.
    ImGui::BeginGroup();
    label(value, value_font, value_color);
    // Taken before the unit is drawn, because the call reports the last item. For a 50 px value
    // and a 14 px unit, the unit's top goes 14 + 6 = 20 px above this edge.
    const float bottom = ImGui::GetItemRectMax().y;
    ImGui::SameLine(0, 6);
    // Sit the unit on the number's baseline rather than its top.
    ImGui::SetCursorScreenPos(
        ImVec2(ImGui::GetCursorScreenPos().x, bottom - unit_font.size - 0.12f * value_font.size));
    label(unit, unit_font, unit_color);
    ImGui::EndGroup();
}

// The power's colour by how far it is from the target.
Color32 deviation_colour(TargetDeviation d) {
    switch (d) {
        case TargetDeviation::on_target:
            return ACCENT;
        case TargetDeviation::near:
            return ZONE_YELLOW;
        case TargetDeviation::off:
            break;
    }
    // Reached for `off`, and also for a value outside the enumerators.
    return HR_RED;
}

}  // namespace

// The contents of the three cards, without their frames. They are declared here because the card
// functions that wrap them in `framed` come before their definitions.
void hr_card_content(std::uint16_t heart_rate, std::uint16_t max_hr, const LayoutMetrics& m);
void power_card_content(const LayoutMetrics& m, std::optional<float> power_w, float ftp,
                        float weight_kg, std::optional<float> target_w);
void cadence_card_content(const LayoutMetrics& m, std::optional<float> cadence_rpm,
                          std::optional<float> target_power_w, float power_w, bool target_limited);

FrameStyle hero_card_frame(const LayoutMetrics& metrics) {
    // Fields not named here keep the CardLook defaults, among them the full width and the margins.
    return card_frame({.border_width = 1.5f,
                       .border = ACCENT.at_alpha(140),
                       .min_height = metrics.hero_card_height});
}

FrameStyle dashboard_card_frame(float height) {
    constexpr float kMarginY = 12;
    // `height` covers the whole card but `min_height` only its content, so both margins come off:
    // 200 becomes 176. A height of 24 or less, yet above 0, is held at 1, since 0 would mean no
    // minimum at all.
    return card_frame({.rounding = 12,
                       .margin_x = 16,
                       .margin_y = kMarginY,
                       .min_height = height > 0 ? std::max(1.0f, height - 2 * kMarginY) : 0.0f});
}

void hr_hero_card(std::uint16_t heart_rate, std::uint16_t max_hr, const LayoutMetrics& m) {
    // The body runs inside the `framed` call, so capturing the parameters by reference is sound.
    framed(hero_card_frame(m), [&] { hr_card_content(heart_rate, max_hr, m); });
}

void hr_card_content(std::uint16_t heart_rate, std::uint16_t max_hr, const LayoutMetrics& m) {
    // Stays empty unless both rates are above zero, which also keeps the division from a zero
    // maximum. A rate without a maximum still shows its number, then "0% max" and no zone.
    std::optional<int> zone;
    float p = 0;
    if (heart_rate > 0 && max_hr > 0) {
        const float x = static_cast<float>(heart_rate) / static_cast<float>(max_hr);
        zone = core::hr_zone_of_ratio(x);
        // The zone lookup takes the plain ratio, the ring and the caption take percent: 150 of 200
        // is 0.75 and 75.
        p = 100 * x;
    }
    const Color32 zone_colour = zone ? zone_color(*zone) : TEXT_MUTED;
    // Grouping the text column lets the ring be placed beside the whole block; without it the ring
    // would line up with the last line only.
    ImGui::BeginGroup();
    card_header("HEART RATE", HR_RED);
    gap(8);
    value_with_unit(heart_rate > 0 ? fmt::format("{}", heart_rate) : "--",
                    font_black(m.hero_value_size), TEXT, "bpm", font_medium(m.unit_size),
                    TEXT_MUTED);
    if (zone) {
        gap(6);
        label(fmt::format("ZONE {}", *zone), font_black(14), zone_colour);
        ImGui::SameLine();
        label(core::hr_zone_name(*zone), font_medium(12), TEXT_MUTED);
    }
    ImGui::EndGroup();

    const float side = 0.55f * m.hero_card_height;
    same_line_right(side);
    // Read before the Dummy moves the cursor. The Dummy reserves the square, and the ring is then
    // painted into it without using layout space.
    const ImVec2 ring_min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(side, side));
    paint_hr_ring(ImGui::GetWindowDrawList(), ring_min,
                  ImVec2(ring_min.x + side, ring_min.y + side), zone.has_value(), zone_colour, p);

    gap(6);
    if (heart_rate > 0) {
        // The bar is full at 105 % of the maximum rate, so 100 % still leaves a small gap: at 75 %
        // the fraction is 0.75 / 1.05, about 0.71.
        zone_bar(zone_colour, zone_colour.faded(0.7f), TEXT_MUTED,
                 std::clamp(p / 100.0f / 1.05f, 0.0f, 1.0f));
        const FontChoice small{FontFamily::Proportional, 14};
        label(fmt::format("{:.0f}% max", p), small, TEXT_MUTED);
        if (zone) {
            const std::string range = core::hr_zone_range_text(*zone, max_hr);
            // CalcTextSize measures with the current font, so the caption's font must be active
            // here or the range would miss the right edge.
            ScopedFont measure(small);
            same_line_right(ImGui::CalcTextSize(range.c_str()).x);
            label(range, small, zone_colour);
        }
    } else {
        label("Connect HR monitor", FontChoice{FontFamily::Proportional, m.caption_size},
              TEXT_MUTED);
    }
}

void power_hero_card(const LayoutMetrics& m, std::optional<float> power_w, float ftp,
                     float weight_kg, std::optional<float> target_w) {
    framed(hero_card_frame(m), [&] { power_card_content(m, power_w, ftp, weight_kg, target_w); });
}

void power_card_content(const LayoutMetrics& m, std::optional<float> power_w, float ftp,
                        float weight_kg, std::optional<float> target_w) {
    card_header("POWER", POWER_ORANGE);
    gap(6);
    // The deviation colour needs both a reading and a target. If either is missing, the number
    // keeps the card's own orange.
    const Color32 colour = power_w && target_w
                               ? deviation_colour(target_deviation(*power_w, *target_w))
                               : POWER_ORANGE;
    // "--" while the trainer is gone or silent: a last value would look live.
    value_with_unit(power_w ? fmt::format("{:.0f}", *power_w) : "--", font_black(m.hero_value_size),
                    colour, "W", font_medium(m.unit_size), TEXT);
    // Continues on the line of the power value, which value_with_unit closed as one group, so
    // nothing may be laid out between the two.
    if (target_w) {
        // The target at the power's side, large enough to read from the saddle.
        ImGui::SameLine(0, 18);
        value_with_unit(fmt::format("/ {:.0f}", *target_w), font_black(0.6f * m.hero_value_size),
                        ZONE_YELLOW, "target", font_medium(m.caption_size), TEXT_MUTED);
        note_item("power target");
    }
    gap(4);
    // Clamping comes before the cast because converting a float outside the 16-bit range is
    // undefined. The cast drops the fraction, so 250.7 becomes 250. A missing power counts as 0 in
    // this line.
    label(power_of_ftp_text(power_w.value_or(0),
                            static_cast<std::uint16_t>(std::clamp(ftp, 0.0f, 65535.0f))),
          FontChoice{FontFamily::Proportional, m.caption_size}, CADENCE_CYAN);
    label(watts_per_kg_text(power_w, weight_kg),
          FontChoice{FontFamily::Proportional, m.caption_size}, TEXT_MUTED);
}

void cadence_target_card(const LayoutMetrics& m, std::optional<float> cadence_rpm,
                         std::optional<float> target_power_w, float power_w, bool target_limited) {
    framed(hero_card_frame(m),
           [&] { cadence_card_content(m, cadence_rpm, target_power_w, power_w, target_limited); });
}

// Cadence and target are optional and fall back to "--" separately. Power is a plain number, so a
// caller without a reading has to choose what to pass.
void cadence_card_content(const LayoutMetrics& m, std::optional<float> cadence_rpm,
                          std::optional<float> target_power_w, float power_w, bool target_limited) {
    const FontChoice caption{FontFamily::Proportional, m.caption_size};
    card_header("CADENCE", CADENCE_CYAN);
    gap(4);
    value_with_unit(cadence_rpm ? fmt::format("{}", round_half_away(*cadence_rpm)) : "--",
                    font_black(0.85f * m.hero_value_size), CADENCE_CYAN, "rpm",
                    font_medium(m.caption_size), TEXT_MUTED);
    gap(10);
    label("TARGET", caption, TEXT_MUTED);
    // The note needs a target as well as the flag; a limit without a target shows nothing.
    if (target_power_w && target_limited) {
        ImGui::SameLine();
        label("limited by trainer", caption, WARNING_AMBER);
        note_item("limited by trainer");
    }
    if (target_power_w) {
        // The ratio is in percent, as the label below prints it.
        const float ratio = cadence_card_ratio(power_w, *target_power_w);
        value_with_unit(fmt::format("{:.0f}", *target_power_w), font_black(m.label_size + 4),
                        ZONE_YELLOW, "W", caption, TEXT_MUTED);
        gap(4);
        // The bar spans 0 to 150 %, which leaves room to show riding above the target: 120 % fills
        // 0.8 of it, and beyond 150 % it stays full while the label goes on counting.
        zone_bar(ACCENT, ZONE_YELLOW, POWER_ORANGE, std::min(ratio / 150.0f, 1.0f));
        label(fmt::format("{:.0f}%", ratio), caption, TEXT_MUTED);
    } else {
        label("--", FontChoice{FontFamily::Proportional, m.label_size}, TEXT_MUTED);
    }
}

}  // namespace pelmora::ui
