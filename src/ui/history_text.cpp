#include "ui/history_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pelmora::ui {

// Cuts off rather than rounds: 3599 gives "59m 59s", 3661 gives "1h 01m".
std::string ride_duration_text(std::uint64_t secs) {
    if (secs < 60) return fmt::format("{}s", secs);
    if (secs < 3600) return fmt::format("{}m {:02}s", secs / 60, secs % 60);
    return fmt::format("{}h {:02}m", secs / 3600, secs % 3600 / 60);
}

// The test is negated so that NaN also gives "--".
std::string ride_distance_text(float km) {
    // Rounded as shown, so 0.1 km is shown even when stored as 0.0999….
    if (!(km >= 0.1f)) return "--";
    return fmt::format("{:.1f} km", km);
}

std::string ride_climb_text(float ascent_m, std::optional<float> descent_m) {
    // lround has no defined result for NaN or infinity, so those count as 0, as do negative
    // values.
    const long up = std::isfinite(ascent_m) ? std::lround(std::max(ascent_m, 0.0f)) : 0;
    if (!descent_m) return up == 0 ? std::string() : fmt::format("\u2191 {} m", up);
    const long down = std::isfinite(*descent_m) ? std::lround(std::max(*descent_m, 0.0f)) : 0;
    return fmt::format("\u2191 {} m  \u2193 {} m", up, down);
}

std::string ride_date_text(const core::LocalDateTime& started_at) {
    const core::CivilDateTime c = core::civil(started_at);
    return fmt::format("{} {:02}", core::month_abbreviation(c.month), c.day);
}

float ride_intensity(std::uint16_t avg_power_w, std::uint16_t ftp) {
    if (ftp == 0) return 0.5f;
    // 250 W at an FTP of 200 is held to 1, 20 W is raised to 0.15.
    return std::clamp(static_cast<float>(avg_power_w) / ftp, 0.15f, 1.0f);
}

std::string training_stress_text(std::optional<float> stress) {
    if (!stress) return "TSS --";
    return fmt::format("TSS {}", std::lround(*stress));
}

}  // namespace pelmora::ui
