/*
 * Turns a ride's per-second samples into the times at which it passed each 100 m mark, then
 * answers questions against that list. Entry i holds the time at (i + 1) × 100 m; the start at 0 s
 * and 0 m is implied, not stored. One lookup goes from distance to time and another back again;
 * the gap and the choice of the fastest ride both build on the first.
 */
#include "core/route/ghost.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pelmora::core {

std::vector<float> ghost_splits(std::span<const RideSample> samples) {
    std::vector<float> splits;
    double t0 = 0, d0 = 0;
    double next = kGhostStepM;
    for (const RideSample& s : samples) {
        const double t1 = s.second, d1 = s.distance_m;
        // One sample may pass several marks: from 90 m at 10 s to 210 m at 20 s, it adds about
        // 10.83 s for 100 m and 19.17 s for 200 m. Requiring d1 > d0 keeps the divisor positive.
        while (d1 >= next && d1 > d0) {
            splits.push_back(static_cast<float>(t0 + (next - d0) / (d1 - d0) * (t1 - t0)));
            next += kGhostStepM;
        }
        t0 = t1;
        // Distance holds its highest value while time moves on, so a sample that falls back cannot
        // pull the start of the next interpolation backwards.
        d0 = std::max(d0, d1);
    }
    return splits;
}

std::optional<double> ghost_secs_at(std::span<const float> splits, double distance_m) {
    if (distance_m < 0 || !std::isfinite(distance_m)) return std::nullopt;
    const double k = distance_m / kGhostStepM;
    const auto whole = static_cast<std::size_t>(std::floor(k));
    // The last mark itself still has a time: with three splits 300 m is answered and 301 m is not.
    if (whole > splits.size() || (whole == splits.size() && k > static_cast<double>(whole)))
        return std::nullopt;
    const double before = whole == 0 ? 0.0 : splits[whole - 1];
    if (whole == splits.size()) return before;
    // With splits {20, 44}, 150 m gives k = 1.5 and so 20 + 0.5 × 24 = 32 s.
    return before + (k - static_cast<double>(whole)) * (splits[whole] - before);
}

std::optional<double> ghost_distance_at(std::span<const float> splits, double riding_secs) {
    if (splits.empty() || riding_secs < 0 || !std::isfinite(riding_secs) ||
        riding_secs > splits.back()) {
        return std::nullopt;
    }
    // The first split not before the time; the ghost is between it and the one before.
    const auto it = std::lower_bound(splits.begin(), splits.end(), static_cast<float>(riding_secs));
    const auto k = static_cast<std::size_t>(it - splits.begin());
    const double t1 = *it;
    const double t0 = k == 0 ? 0.0 : splits[k - 1];
    // Equal neighbouring splits would divide by zero; the ghost then counts as having reached the
    // later mark.
    const double share = t1 > t0 ? (riding_secs - t0) / (t1 - t0) : 1.0;
    return (static_cast<double>(k) + std::clamp(share, 0.0, 1.0)) * kGhostStepM;
}

bool plausible_splits(std::span<const float> splits) {
    if (splits.size() > kMaxGhostSplits) return false;
    // Starting at 0 rejects a negative first split; equal neighbours pass.
    float before = 0;
    for (const float s : splits) {
        if (!std::isfinite(s) || s < before) return false;
        before = s;
    }
    return true;
}

std::optional<double> ghost_gap_secs(std::span<const float> splits, double distance_m,
                                     double riding_secs) {
    const auto ghost = ghost_secs_at(splits, distance_m);
    if (!ghost) return std::nullopt;
    return *ghost - riding_secs;
}

std::string ghost_gap_text(double gap_secs) {
    const long secs = std::lround(std::fabs(gap_secs));
    return std::to_string(secs) + (gap_secs >= 0 ? " s ahead" : " s behind");
}

std::optional<std::size_t> fastest_ghost(std::span<const std::vector<float>> rides,
                                         double distance_m) {
    std::optional<std::size_t> best;
    double best_secs = 0;
    for (std::size_t i = 0; i < rides.size(); ++i) {
        const auto secs = ghost_secs_at(rides[i], distance_m);
        // A ride that ended before this distance has no time here and drops out.
        if (!secs) continue;
        // Strictly less, so on a tie the ride that comes first in the list stays.
        if (!best || *secs < best_secs) {
            best = i;
            best_secs = *secs;
        }
    }
    return best;
}

}  // namespace pelmora::core
