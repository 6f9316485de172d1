// The numbers behind the widgets, apart from any drawing so they can be checked directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::ui {

// Opacity of a coach cue shown `t` seconds ago: 1 for 1.925 s, then a linear fade over
// 1.575 s; 0 (not drawn) from 3.5 s on.
float coach_flash_opacity(float t);

// The heart-rate ring: how far it sweeps (radians, never a closed circle) and in how many
// straight segments it is drawn.
struct RingSweep {
    float sweep = 0;
    int segments = 48;
};
RingSweep hr_ring_sweep(float percent_of_max);
// The zone label of the ring, from a percentage of the maximum heart rate.
int hr_ring_zone(float percent_of_max);

// The three coloured runs of a zone bar over `width`: [0, a_end] in A, [b_start, end] in B
// (when > 50 %), [c_start, end] in C (when > 80 %); `end` is the filled length.
struct ZoneBarRuns {
    float end = 0;
    bool has_b = false;
    float b_start = 0;
    bool has_c = false;
    float c_start = 0;
};
ZoneBarRuns zone_bar_runs(float fraction, float width);

// The power card's "{q}% of FTP {arrow}" caption.
std::string power_of_ftp_text(float power_w, std::uint16_t ftp);
// "3.4 W/kg" to one decimal; "-- W/kg" without a reading or a weight.
std::string watts_per_kg_text(std::optional<float> power_w, float weight_kg);

// How far the power is from the target: within 5 % on target, within 10 % near, else off.
enum class TargetDeviation { on_target, near, off };
TargetDeviation target_deviation(float power_w, float target_w);

// The cadence card's power-to-target ratio in percent, clamped to 0-200.
float cadence_card_ratio(float power_w, float target_w);

// Rounds halves away from zero, as the big numbers are shown.
long round_half_away(float v);

}  // namespace pelmora::ui
