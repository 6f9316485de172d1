/*
 * Walks the riding seconds once for the sums and the time in zones, then derives the ratios from
 * the average, the normalized power and the FTP. A ratio whose divisor is missing or 0 keeps its
 * default.
 */
#include "core/analysis/ride_metrics.hpp"

#include "core/hr_zones.hpp"

#include <cmath>
#include <vector>

namespace pelmora::core {
namespace {

constexpr std::size_t kRollingSecs = 30;

}  // namespace

float normalized_power(std::span<const float> watts) {
    if (watts.empty()) return 0;
    // Too short for one full window, which would leave no averages to divide by, so the plain mean
    // stands in.
    if (watts.size() < kRollingSecs) {
        double sum = 0;
        for (const float w : watts) sum += w;
        return static_cast<float>(sum / static_cast<double>(watts.size()));
    }
    double window = 0;
    double fourth_sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < watts.size(); ++i) {
        window += watts[i];
        // The running sum drops the second that leaves the window. The first average comes at
        // index 29, so 60 seconds give 31 averages.
        if (i >= kRollingSecs) window -= watts[i - kRollingSecs];
        if (i + 1 >= kRollingSecs) {
            const double avg = window / kRollingSecs;
            fourth_sum += avg * avg * avg * avg;
            ++count;
        }
    }
    return static_cast<float>(std::pow(fourth_sum / static_cast<double>(count), 0.25));
}

// Without an FTP every second counts as zone 1. Upper bounds belong to the lower zone: at an FTP
// of 200, 110 W is exactly 55 % and zone 1, 111 W is zone 2.
int power_zone_of(float watts, std::uint16_t ftp) {
    if (ftp == 0) return 1;
    const double percent = 100.0 * watts / ftp;
    constexpr double kUpper[] = {55, 75, 90, 105, 120, 150};
    for (int z = 0; z < 6; ++z) {
        if (percent <= kUpper[z]) return z + 1;
    }
    return 7;
}

RideMetrics ride_metrics(std::span<const SecondSample> seconds, std::uint16_t ftp,
                         std::uint16_t max_hr_bpm) {
    RideMetrics m;
    m.riding_secs = static_cast<std::uint32_t>(seconds.size());
    if (seconds.empty()) return m;
    std::vector<float> watts;
    watts.reserve(seconds.size());
    double power_sum = 0;
    double hr_sum = 0;
    std::size_t hr_count = 0;
    for (const SecondSample& s : seconds) {
        watts.push_back(s.watts);
        power_sum += s.watts;
        ++m.secs_in_power_zone[static_cast<std::size_t>(power_zone_of(s.watts, ftp) - 1)];
        // A heart rate of 0 means none was recorded; counting it would pull the mean down. A
        // second without a zone still counts towards the mean.
        if (s.heart_rate_bpm > 0) {
            hr_sum += s.heart_rate_bpm;
            ++hr_count;
            if (const auto zone = hr_zone_of(s.heart_rate_bpm, max_hr_bpm)) {
                ++m.secs_in_hr_zone[static_cast<std::size_t>(*zone - 1)];
            }
        }
    }
    m.avg_power_w = static_cast<float>(power_sum / static_cast<double>(seconds.size()));
    // Each sample lasts one second, so the sum of the watts is also the work in joules.
    m.work_kj = static_cast<float>(power_sum / 1000.0);
    m.normalized_power_w = normalized_power(watts);
    if (ftp > 0) {
        const float intensity = m.normalized_power_w / ftp;
        m.intensity_factor = intensity;
        // An hour at FTP scores 100. An hour at 200 W normalized with an FTP of 250 has an
        // intensity of 0.8 and scores 64.
        m.training_stress = static_cast<float>(seconds.size()) * m.normalized_power_w * intensity /
                            (static_cast<float>(ftp) * 3600.0f) * 100.0f;
    }
    if (m.avg_power_w > 0) m.variability_index = m.normalized_power_w / m.avg_power_w;
    if (hr_count > 0) {
        m.efficiency_factor =
            m.normalized_power_w / static_cast<float>(hr_sum / static_cast<double>(hr_count));
    }
    return m;
}

}  // namespace pelmora::core
