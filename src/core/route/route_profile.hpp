// The road as the trainer rides it: elevation every 10 m, smoothed over 50 m, the grade of
// each step, total ascent and descent, and the digest that knows the route again. Pure; any
// thread.
#pragma once

#include "core/route/route.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelmora::core {

inline constexpr double kProfileStepM = 10.0;
// Samples each side of the centre in the moving average: −20 m … +20 m.
inline constexpr int kProfileSmoothHalf = 2;
inline constexpr double kGradeMin = -0.15;
inline constexpr double kGradeMax = 0.20;

struct RouteProfile {
    double length_m = 0;
    // Elevation at 0, 10, 20 … m and at the end (the last step may be shorter).
    std::vector<double> distance_m;
    std::vector<double> resampled_m;
    std::vector<double> smoothed_m;
    // Grade of the step from sample i to i + 1, as a fraction, within −15 … +20 %.
    std::vector<double> grade;
    double ascent_m = 0;
    double descent_m = 0;
    std::string digest;  // 16 hex digits

    // Smoothed elevation and grade at a distance along the route (clamped to the route).
    double elevation_at(double distance_m) const;
    double grade_at(double distance_m) const;
    // Climb still ahead from a distance to the end.
    double ascent_from(double distance_m) const;
};

RouteProfile make_profile(const Route& route);

// Centred moving average over 2·half + 1 samples; near the ends over as many on each side as
// there are, so the first and last samples stay as they are.
std::vector<double> smooth_elevations(std::span<const double> samples, int half);

// Latitude and longitude at a distance along the route, between its points.
struct RoutePlace {
    double lat_deg = 0;
    double lon_deg = 0;
};
RoutePlace place_at(const Route& route, double distance_m);

}  // namespace pelmora::core
