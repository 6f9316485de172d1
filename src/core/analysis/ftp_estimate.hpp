// What the rider's rides say their FTP is: 95 % of the best 20-minute power of the last 42
// days (a ramp test: 75 % of its best minute), and whether that is worth offering. Pure; any
// thread.
#pragma once

#include "core/analysis/power_curve.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelmora::core {

struct DatedCurve {
    std::chrono::sys_days day;
    std::vector<CurvePoint> curve;
};

struct FtpSuggestion {
    std::uint16_t ftp = 0;
    float best_20min_w = 0;
    std::chrono::sys_days on;  // the day of that best effort
};

inline constexpr int kFtpWindowDays = 42;

// The estimate from the rides of the 42 days up to `today`, when it is more than 3 % away
// from `current_ftp`; nothing without a 20-minute effort in that time.
std::optional<FtpSuggestion> suggest_ftp(std::span<const DatedCurve> rides,
                                         std::chrono::sys_days today, std::uint16_t current_ftp);

// A ramp test's FTP from its best minute.
std::uint16_t ramp_test_ftp(float best_1min_w);

}  // namespace pelmora::core
