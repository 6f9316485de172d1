// The figures of one ride from its riding seconds: normalized power, intensity, training
// stress, work, variability and efficiency, and the time spent in each power and heart-rate
// zone. Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace pelmora::core {

// One riding second: power (0 when none was recorded) and heart rate (0 when none).
struct SecondSample {
    float watts = 0;
    std::uint16_t heart_rate_bpm = 0;
};

inline constexpr int kPowerZones = 7;

struct RideMetrics {
    std::uint32_t riding_secs = 0;
    float avg_power_w = 0;
    float normalized_power_w = 0;
    std::optional<float> intensity_factor;  // none without an FTP
    std::optional<float> training_stress;   // none without an FTP
    float work_kj = 0;
    std::optional<float> variability_index;                       // none without power
    std::optional<float> efficiency_factor;                       // none without heart rate
    std::array<std::uint32_t, kPowerZones> secs_in_power_zone{};  // zones 1 to 7
    std::array<std::uint32_t, 5> secs_in_hr_zone{};               // zones 1 to 5
};

// Normalized power: the 30-s rolling average of power, each raised to the 4th power,
// averaged, 4th root; a ride under 30 s has its average power.
float normalized_power(std::span<const float> watts);

// The power zone (1 to 7) of a power at this FTP: 1 Active recovery ≤ 55 %, 2 Endurance
// ≤ 75 %, 3 Tempo ≤ 90 %, 4 Threshold ≤ 105 %, 5 VO2 max ≤ 120 %, 6 Anaerobic ≤ 150 %,
// 7 Neuromuscular above.
int power_zone_of(float watts, std::uint16_t ftp);

RideMetrics ride_metrics(std::span<const SecondSample> seconds, std::uint16_t ftp,
                         std::uint16_t max_hr_bpm);

}  // namespace pelmora::core
