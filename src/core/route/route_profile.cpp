/*
 * Resamples a route's uneven points into evenly spaced heights, derives grades and climb from
 * them, and answers lookups by distance. `make_profile` works in a fixed order, each stage feeding
 * the next: sample positions, interpolated heights, smoothing, then grades and climb totals.
 * Grades and totals use the smoothed heights, but the digest uses the unsmoothed ones, so a change
 * to the smoothing leaves digests alone. The profile lookups clamp the distance to the route and
 * find their step by binary search; `place_at` works on the route's own points instead.
 */
#include "core/route/route_profile.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace pelmora::core {
namespace {

// Index of the last sample at or before `d` in a rising list, within [0, size − 2].
std::size_t step_index(const std::vector<double>& at, double d) {
    if (at.size() < 2) return 0;
    const auto it = std::upper_bound(at.begin(), at.end(), d);
    const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (it - at.begin()) - 1));
    // The cap keeps i + 1 a valid index, so the very end of the route belongs to the last step.
    return std::min(i, at.size() - 2);
}

// FNV-1a over the profile rounded to decimetres: the same road from any file, at any name,
// gives the same digest, while floating-point noise does not change it.
std::string digest_of(const std::vector<double>& resampled, double length_m) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::int64_t v) {
        for (int b = 0; b < 8; ++b) {
            // Bytes are taken by shifting, lowest first, so the digest does not depend on the
            // machine's byte order.
            h ^= static_cast<std::uint64_t>(v >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    // The length enters in whole metres, the heights in tenths: 123.44 m goes in as 1234.
    mix(std::llround(length_m));
    for (const double e : resampled) mix(std::llround(e * 10.0));
    // Sixteen hex digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace

std::vector<double> smooth_elevations(std::span<const double> samples, int half) {
    std::vector<double> out(samples.size());
    const auto n = static_cast<std::ptrdiff_t>(samples.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        // Near the ends the window shrinks on both sides alike, so that a steady slope keeps
        // its grade up to the first and last metre.
        const std::ptrdiff_t h = std::min<std::ptrdiff_t>({half, i, n - 1 - i});
        double sum = 0;
        for (std::ptrdiff_t j = i - h; j <= i + h; ++j) sum += samples[static_cast<std::size_t>(j)];
        out[static_cast<std::size_t>(i)] = sum / static_cast<double>(2 * h + 1);
    }
    return out;
}

RouteProfile make_profile(const Route& route) {
    RouteProfile p;
    p.length_m = route.length_m();
    // A length of 1234 m gives 123 whole steps: samples at 0 to 1230 m plus one at 1234 m, 125 in
    // all, which is the `whole + 2` reserved.
    const auto whole = static_cast<std::size_t>(std::floor(p.length_m / kProfileStepM));
    p.distance_m.reserve(whole + 2);
    for (std::size_t k = 0; k <= whole; ++k)
        p.distance_m.push_back(static_cast<double>(k) * kProfileStepM);
    // The tolerance avoids a last step of almost no length, which would become the divisor of a
    // grade below.
    if (p.length_m - p.distance_m.back() > 1e-9) p.distance_m.push_back(p.length_m);

    // Linear interpolation between the route's points, walking both lists once.
    p.resampled_m.reserve(p.distance_m.size());
    // Never moves back, which works because both distance lists rise. The `seg + 2` bound in the
    // loop stops it at the last segment; the route must have at least one point.
    std::size_t seg = 0;
    const auto& pts = route.points;
    for (const double d : p.distance_m) {
        while (seg + 2 < pts.size() && pts[seg + 1].distance_m <= d) ++seg;
        const auto& a = pts[seg];
        const auto& b = pts[std::min(seg + 1, pts.size() - 1)];
        const double span = b.distance_m - a.distance_m;
        const double t = span > 0 ? std::clamp((d - a.distance_m) / span, 0.0, 1.0) : 0.0;
        p.resampled_m.push_back(a.elevation_m + t * (b.elevation_m - a.elevation_m));
    }
    p.smoothed_m = smooth_elevations(p.resampled_m, kProfileSmoothHalf);

    p.grade.reserve(p.distance_m.size());
    for (std::size_t i = 0; i + 1 < p.smoothed_m.size(); ++i) {
        const double rise = p.smoothed_m[i + 1] - p.smoothed_m[i];
        const double run = p.distance_m[i + 1] - p.distance_m[i];
        // Only the stored grade is limited, not the climb: a 3 m rise over 10 m is kept as 0.20
        // instead of 0.30, yet adds the full 3 m to the ascent.
        p.grade.push_back(std::clamp(rise / run, kGradeMin, kGradeMax));
        if (rise > 0) p.ascent_m += rise;
        // The rise is negative here, so subtracting it makes the descent a positive total.
        if (rise < 0) p.descent_m -= rise;
    }
    p.digest = digest_of(p.resampled_m, p.length_m);
    return p;
}

double RouteProfile::elevation_at(double d) const {
    if (smoothed_m.empty()) return 0;
    if (smoothed_m.size() == 1) return smoothed_m.front();
    d = std::clamp(d, 0.0, length_m);
    const std::size_t i = step_index(distance_m, d);
    const double run = distance_m[i + 1] - distance_m[i];
    const double t = run > 0 ? (d - distance_m[i]) / run : 0.0;
    return smoothed_m[i] + t * (smoothed_m[i + 1] - smoothed_m[i]);
}

double RouteProfile::grade_at(double d) const {
    if (grade.empty()) return 0;
    // Grade is constant within a step and jumps at its borders, unlike elevation, which is
    // interpolated. Exactly on a border the step that begins there counts.
    return grade[step_index(distance_m, std::clamp(d, 0.0, length_m))];
}

double RouteProfile::ascent_from(double d) const {
    if (smoothed_m.size() < 2) return 0;
    d = std::clamp(d, 0.0, length_m);
    const std::size_t i = step_index(distance_m, d);
    // First the rest of the step the rider is in, then the whole steps after it. Only rises count,
    // so a descent ahead does not lessen the sum; from 0 it equals `ascent_m`.
    double sum = std::max(0.0, smoothed_m[i + 1] - elevation_at(d));
    for (std::size_t k = i + 1; k + 1 < smoothed_m.size(); ++k)
        sum += std::max(0.0, smoothed_m[k + 1] - smoothed_m[k]);
    return sum;
}

RoutePlace place_at(const Route& route, double d) {
    const auto& pts = route.points;
    if (pts.empty()) return {};
    if (pts.size() == 1 || d <= 0) return {pts.front().lat_deg, pts.front().lon_deg};
    if (d >= pts.back().distance_m) return {pts.back().lat_deg, pts.back().lon_deg};
    // The returns above leave d past 0 and short of the last point, so the search finds a point,
    // and with the first point at distance 0 there is one before it.
    const auto it = std::upper_bound(
        pts.begin(), pts.end(), d, [](double v, const RoutePoint& p) { return v < p.distance_m; });
    const auto& b = *it;
    const auto& a = *(it - 1);
    const double span = b.distance_m - a.distance_m;
    const double t = span > 0 ? (d - a.distance_m) / span : 0.0;
    return {a.lat_deg + t * (b.lat_deg - a.lat_deg), a.lon_deg + t * (b.lon_deg - a.lon_deg)};
}

}  // namespace pelmora::core
