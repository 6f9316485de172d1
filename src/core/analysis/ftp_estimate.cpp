/*
 * Looks for the 1200-second point in each ride of the window, keeps the highest and scales it to
 * whole watts that fit 16 bits.
 */
#include "core/analysis/ftp_estimate.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::core {
namespace {

std::uint16_t watts_of(double w) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(w), 0L, 65535L));
}

}  // namespace

std::optional<FtpSuggestion> suggest_ftp(std::span<const DatedCurve> rides,
                                         std::chrono::sys_days today, std::uint16_t current_ftp) {
    std::optional<FtpSuggestion> best;
    // Both end days count, so a window of 42 days starts 41 days before today.
    const auto oldest = today - std::chrono::days(kFtpWindowDays - 1);
    for (const DatedCurve& r : rides) {
        if (r.day < oldest || r.day > today) continue;
        for (const CurvePoint& p : r.curve) {
            if (p.secs != 1200) continue;
            // On a tie the ride listed first keeps its day.
            if (!best || p.watts > best->best_20min_w) best = FtpSuggestion{0, p.watts, r.day};
        }
    }
    if (!best) return std::nullopt;
    best->ftp = watts_of(0.95 * best->best_20min_w);
    const double away = std::abs(static_cast<double>(best->ftp) - current_ftp);
    // At an FTP of 250 W the limit is 7.5 W: 257 gives nothing, 258 is offered.
    if (away <= 0.03 * current_ftp) return std::nullopt;
    return best;
}

std::uint16_t ramp_test_ftp(float best_1min_w) {
    return watts_of(0.75 * best_1min_w);
}

}  // namespace pelmora::core
