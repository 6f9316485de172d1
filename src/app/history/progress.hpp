// Whether the rider is getting fitter: the last 12 weeks' riding hours and training stress,
// fitness, fatigue and form over the last 90 days, the power curve of the last 90 days against
// the 90 before, and the FTP, CP and W′ the rides suggest. Worked out from the history and the
// rides' figures; pure, any thread.
#pragma once

#include "core/analysis/critical_power.hpp"
#include "core/analysis/ftp_estimate.hpp"
#include "core/analysis/power_curve.hpp"
#include "core/analysis/training_load.hpp"
#include "core/ride_record.hpp"
#include "storage/ride_analysis_file.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

struct WeekBar {
    std::chrono::sys_days monday;
    float hours = 0;
    float stress = 0;
};

struct Progress {
    std::vector<WeekBar> weeks;       // 12, oldest first, the current week last
    std::vector<core::DayLoad> load;  // the last 90 days, today last
    std::vector<core::CurvePoint> curve_last_90;
    std::vector<core::CurvePoint> curve_prior_90;
    std::optional<core::FtpSuggestion> ftp;  // when the rides say more than 3 % otherwise
    // CP and W′ fitted to the last 90 days' curve, and offered when they differ from the
    // rider's.
    std::optional<core::CriticalPower> critical_power;
    std::optional<core::CpValues> cp_suggestion;
};

// The rider's local calendar day of a ride.
std::chrono::sys_days local_day_of(const core::RideRecord& ride);

Progress progress_of(const std::vector<core::RideRecord>& rides,
                     const storage::RideAnalyses& analyses, const std::string& profile_id,
                     std::uint16_t ftp, core::CpValues critical_power, std::chrono::sys_days today);

}  // namespace pelmora::app
