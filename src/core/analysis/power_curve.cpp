/*
 * Slides a window of each listed duration over the ride's seconds, and merges finished curves
 * duration by duration.
 */
#include "core/analysis/power_curve.hpp"

#include <algorithm>
#include <map>

namespace pelmora::core {

std::vector<CurvePoint> power_curve(std::span<const float> watts) {
    // Prefix sums make each window one subtraction: the whole curve of a 3-hour ride is a few
    // hundred thousand additions.
    std::vector<double> prefix(watts.size() + 1, 0.0);
    for (std::size_t i = 0; i < watts.size(); ++i) prefix[i + 1] = prefix[i] + watts[i];
    std::vector<CurvePoint> out;
    for (const std::uint32_t secs : kPowerCurveSecs) {
        // The durations ascend, so the first one longer than the ride ends the curve; an empty
        // ride gives no points.
        if (secs > watts.size()) break;
        double best = 0;
        // `end` is one past the window: for 5 s the first sum is prefix[5] − prefix[0], seconds 0
        // to 4.
        for (std::size_t end = secs; end <= watts.size(); ++end) {
            best = std::max(best, prefix[end] - prefix[end - secs]);
        }
        out.push_back({secs, static_cast<float>(best / secs)});
    }
    return out;
}

std::vector<CurvePoint> best_of(std::span<const std::vector<CurvePoint>> curves) {
    std::map<std::uint32_t, float> best;
    for (const auto& curve : curves) {
        for (const CurvePoint& p : curve) {
            // emplace leaves an existing entry alone, so only a repeated duration needs comparing.
            // The map's order returns the shortest first.
            auto [it, fresh] = best.emplace(p.secs, p.watts);
            if (!fresh) it->second = std::max(it->second, p.watts);
        }
    }
    std::vector<CurvePoint> out;
    out.reserve(best.size());
    for (const auto& [secs, w] : best) out.push_back({secs, w});
    return out;
}

}  // namespace pelmora::core
