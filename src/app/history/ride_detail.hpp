// One stored ride opened from the history: its seconds read back from its ride file, split
// into the stretches between pauses for the charts, its laps, its figures, and the rider's best
// power of the 90 days before it to hold its power curve against. Plain value, built on the
// main thread when the ride is opened.
#pragma once

#include "core/analysis/ride_analysis.hpp"
#include "core/ride_record.hpp"
#include "storage/config_dir.hpp"
#include "storage/ride_analysis_file.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

// One recorded second on the ride's clock: minutes since the start, pauses included, so a
// pause is a gap in the charts.
struct DetailPoint {
    double minute = 0;
    std::optional<float> power_w;
    std::optional<float> heart_rate_bpm;
    std::optional<float> cadence_rpm;
    std::optional<float> speed_kmh;
    std::optional<float> target_w;    // what the trainer was asked to hold
    std::optional<float> w_prime_kj;  // the W′ balance after this second
};

struct LapFigures {
    std::uint32_t riding_secs = 0;
    std::optional<float> target_w;  // the time-weighted target, when the ride had one
    float avg_power_w = 0;
    float normalized_power_w = 0;
    float max_power_w = 0;
    std::optional<float> avg_hr_bpm;
    std::optional<float> avg_cadence_rpm;
};

// One row of the best efforts: this ride's best over a duration against the rider's best of
// the 90 days before it, and the day that best was ridden.
struct BestEffort {
    std::uint32_t secs = 0;
    std::optional<float> this_ride_w;
    std::optional<float> best_90_days_w;
    std::optional<core::LocalDateTime> best_ridden_at;
};
inline constexpr std::uint32_t kBestEffortSecs[] = {5, 60, 300, 1200, 3600};

struct RideDetail {
    core::RideRecord record;
    // Why the ride's seconds are not shown ("--" for what needs them).
    std::optional<std::string> file_problem;
    std::vector<std::vector<DetailPoint>> stretches;  // between pauses
    std::vector<LapFigures> laps;
    std::vector<BestEffort> best_efforts;  // one per kBestEffortSecs
    std::optional<float> max_cadence_rpm;  // from the ride file
    // The descent the ride file's session gives (a route ride's); the climb is the record's.
    std::optional<float> descent_m;
    // A ramp test's best minute and the FTP it gave.
    struct RampOutcome {
        float best_minute_w = 0;
        std::uint16_t ftp = 0;
    };
    std::optional<RampOutcome> ramp_test;
    std::optional<core::RideAnalysis> analysis;
    std::vector<core::CurvePoint> best_90_days;  // the rider's other rides of the 90 days before
    std::string file;                            // the ride file's name, when known
    // The W′ balance's lowest point and matches, at the CP and W′ the ride was analysed with
    // (the rider's own for rides analysed before it was kept).
    std::optional<core::RideWPrime> w_prime;
};

// Reads the ride's file from the rides folder and works out what the page shows.
RideDetail open_ride_detail(const storage::ConfigLocation& location, const core::RideRecord& ride,
                            const std::vector<core::RideRecord>& rides,
                            const storage::RideAnalyses& analyses,
                            std::optional<core::CpValues> rider_cp = std::nullopt);

}  // namespace pelmora::app
