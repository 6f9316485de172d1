/*
 * Turns power, heart rate and elapsed time into the angles, lengths, bands and captions that
 * widgets show. The functions keep no state and can be called in any order. Where a value is
 * divided by an FTP, weight or target, a zero divisor is answered first with a fixed result.
 */
#include "ui/widget_math.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace pelmora::ui {

float coach_flash_opacity(float t) {
    t = std::max(t, 0.0f);
    if (t >= 3.5f) return 0;
    if (t < 1.925f) return 1;
    // At t = 2.7125 half the fade has passed: 0.7875 / 1.575 = 0.5.
    return std::max(0.0f, 1.0f - (t - 1.925f) / 1.575f);
}

RingSweep hr_ring_sweep(float percent) {
    const float fraction = std::min(std::max(percent, 0.0f) / 100.0f, 1.0f);
    RingSweep r;
    // Dividing by 1.05 stops 100 % at about 5.98 rad, short of the full 6.28, which gives 119
    // segments.
    r.sweep = fraction * 2.0f * std::numbers::pi_v<float> / 1.05f;
    r.segments = std::max(48, static_cast<int>(std::floor(r.sweep * 20.0f)));
    return r;
}

int hr_ring_zone(float percent) {
    if (percent < 60) return 1;
    if (percent < 70) return 2;
    if (percent < 80) return 3;
    if (percent < 90) return 4;
    return 5;
}

ZoneBarRuns zone_bar_runs(float fraction, float width) {
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    ZoneBarRuns r;
    r.end = f * width;
    r.has_b = f > 0.5f;
    // Both starts are shares of the filled length, not of the width: fraction 0.9 over 200 gives
    // end 180, b_start 90 and c_start 144.
    r.b_start = 0.5f * r.end;
    r.has_c = f > 0.8f;
    r.c_start = 0.8f * r.end;
    return r;
}

long round_half_away(float v) {
    return std::lround(v);
}

std::string power_of_ftp_text(float power_w, std::uint16_t ftp) {
    const long q = ftp > 0 ? std::lround(power_w / ftp * 100.0f) : 0;
    return fmt::format("{}% of FTP {}", q, q >= 100 ? "\u2191" : "");
}

std::string watts_per_kg_text(std::optional<float> power_w, float weight_kg) {
    if (!power_w || !(weight_kg > 0)) return "-- W/kg";
    return fmt::format("{:.1f} W/kg", std::max(0.0f, *power_w) / weight_kg);
}

float cadence_card_ratio(float power_w, float target_w) {
    if (target_w <= 0) return 0;
    return std::clamp(power_w / target_w * 100.0f, 0.0f, 200.0f);
}

TargetDeviation target_deviation(float power_w, float target_w) {
    if (target_w <= 0) return TargetDeviation::off;
    // With a 200 W target, 208 W is off by 0.04 and on target, while 185 W is off by 0.075 and
    // near.
    const float share = std::fabs(power_w - target_w) / target_w;
    if (share <= 0.05f) return TargetDeviation::on_target;
    return share <= 0.10f ? TargetDeviation::near : TargetDeviation::off;
}

}  // namespace pelmora::ui
