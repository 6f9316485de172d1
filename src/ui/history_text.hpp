// The texts and numbers of a ride card on the history page, apart from the drawing.
#pragma once

#include "core/local_date_time.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::ui {

// "59s", "1m 01s", "1h 01m".
std::string ride_duration_text(std::uint64_t secs);

// "TSS 64"; "TSS --" for a ride without figures (no ride file, no FTP).
std::string training_stress_text(std::optional<float> stress);
// "12.3 km", or "--" below 0.1 km.
std::string ride_distance_text(float km);
// "↑ 340 m" for a ride that climbed, "↑ 340 m  ↓ 322 m" with the descent it knows; empty for
// a ride that neither climbed a metre nor knows its descent.
std::string ride_climb_text(float ascent_m, std::optional<float> descent_m);
// "Jun 05": the start's month and day on the clock of the place the ride was ridden.
std::string ride_date_text(const core::LocalDateTime& started_at);
// How tall the card's bars stand: average power over FTP, within 0.15-1 (0.5 without FTP).
float ride_intensity(std::uint16_t avg_power_w, std::uint16_t ftp);

}  // namespace pelmora::ui
