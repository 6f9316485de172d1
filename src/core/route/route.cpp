/*
 * Checks a file's raw points and builds from them an ordered road with distances and elevations.
 * `make_route` rejects bad points first, picks one source of distances for the whole route, and
 * drops points too close to the last one kept. Missing elevations are filled last, because that
 * step interpolates over the distances just worked out. The loop test measures the straight gap
 * between the first and last kept points, not the length ridden.
 */
#include "core/route/route.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace pelmora::core {
namespace {

double radians(double deg) {
    return deg * std::numbers::pi / 180.0;
}

bool usable_position(const RawRoutePoint& p) {
    return std::isfinite(p.lat_deg) && std::isfinite(p.lon_deg) && p.lat_deg >= -90.0 &&
           p.lat_deg <= 90.0 && p.lon_deg >= -180.0 && p.lon_deg <= 180.0;
}

// All or nothing: one missing, non-finite or falling distance sends the whole route to haversine,
// so the two measures never mix within a route. Equal neighbours pass here and are merged later.
bool file_distances_usable(const std::vector<RawRoutePoint>& raw) {
    double before = -INFINITY;
    for (const auto& p : raw) {
        if (!p.distance_m || !std::isfinite(*p.distance_m) || *p.distance_m < before) return false;
        before = *p.distance_m;
    }
    return true;
}

// A point without elevation lies on the line between its nearest neighbours that have one;
// before the first or after the last known one it takes that one's.
void fill_elevations(std::vector<RoutePoint>& points, const std::vector<bool>& known) {
    // Index of the latest point with a known elevation, -1 until there is one. The caller must
    // make sure that at least one is known, since the final loop reads `points[last]`.
    std::ptrdiff_t last = -1;
    const auto n = static_cast<std::ptrdiff_t>(points.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (!known[static_cast<std::size_t>(i)]) continue;
        const auto& here = points[static_cast<std::size_t>(i)];
        if (last < 0) {
            for (std::ptrdiff_t j = 0; j < i; ++j)
                points[static_cast<std::size_t>(j)].elevation_m = here.elevation_m;
        } else {
            const auto& from = points[static_cast<std::size_t>(last)];
            const double span = here.distance_m - from.distance_m;
            for (std::ptrdiff_t j = last + 1; j < i; ++j) {
                auto& p = points[static_cast<std::size_t>(j)];
                // Weighted by distance, not by point count: between 100 m high at 0 m and 110 m
                // high at 200 m, a point at 50 m gets t = 0.25 and 102.5 m.
                const double t = span > 0 ? (p.distance_m - from.distance_m) / span : 0.0;
                p.elevation_m = from.elevation_m + t * (here.elevation_m - from.elevation_m);
            }
        }
        last = i;
    }
    for (std::ptrdiff_t j = last + 1; j < n; ++j)
        points[static_cast<std::size_t>(j)].elevation_m =
            points[static_cast<std::size_t>(last)].elevation_m;
}

}  // namespace

double haversine_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg) {
    const double dlat = radians(lat2_deg - lat1_deg);
    const double dlon = radians(lon2_deg - lon1_deg);
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(radians(lat1_deg)) * std::cos(radians(lat2_deg)) *
                         std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can lift `a` just above 1 for points on opposite sides of the globe, where asin
    // would return NaN.
    return 2.0 * kEarthRadiusM * std::asin(std::sqrt(std::min(1.0, a)));
}

bool Route::is_loop() const {
    if (points.size() < 2) return false;
    const auto& a = points.front();
    const auto& b = points.back();
    return haversine_m(a.lat_deg, a.lon_deg, b.lat_deg, b.lon_deg) <= kRouteLoopM;
}

Result<Route> make_route(std::string name, const std::vector<RawRoutePoint>& raw) {
    // Every point is checked, even one that merging would drop. The first bad one decides the
    // message, its position counted from 1.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (!usable_position(raw[i]))
            return Failure{"Point " + std::to_string(i + 1) + " has no valid latitude/longitude"};
        if (raw[i].elevation_m && !std::isfinite(*raw[i].elevation_m))
            return Failure{"Point " + std::to_string(i + 1) + " has an invalid elevation"};
    }
    // Must come before `raw.front()` is read below.
    if (raw.size() < 2) return Failure{"Route has fewer than two points"};

    const bool given = file_distances_usable(raw);
    Route route;
    route.name = std::move(name);
    std::vector<bool> known;
    route.points.reserve(raw.size());
    known.reserve(raw.size());
    double along = 0;
    const RawRoutePoint* previous = nullptr;
    const double first_given = given ? *raw.front().distance_m : 0.0;
    for (const auto& p : raw) {
        if (previous != nullptr) {
            // `along` and `previous` change only when a point is kept, so the step runs from the
            // last kept point and small moves add up. File distances 1000, 1000.3 and 1000.8 give
            // steps of 0.3 (dropped) and 0.8 (kept at 0.8 m). Subtracting the first distance makes
            // the route start at 0.
            const double step =
                given ? *p.distance_m - first_given - along
                      : haversine_m(previous->lat_deg, previous->lon_deg, p.lat_deg, p.lon_deg);
            // The dropped point's elevation goes with it, even when the kept one has none. This
            // also keeps the stored distances strictly rising.
            if (step < kRouteMergeM) continue;
            along += step;
            if (along > kRouteMaxLengthM) return Failure{"Route is longer than the 1000 km limit"};
        }
        route.points.push_back({p.lat_deg, p.lon_deg, p.elevation_m.value_or(0.0), along});
        // Pushed only for kept points, so `known` stays index for index with `route.points`.
        known.push_back(p.elevation_m.has_value());
        previous = &p;
    }
    // Many raw points on one spot collapse into one, so the count is tested again after merging.
    if (route.points.size() < 2) return Failure{"Route has fewer than two distinct points"};

    route.has_elevation = false;
    for (const bool k : known) route.has_elevation = route.has_elevation || k;
    // Satisfies the filler's need for one known elevation; without any, all points keep the 0.0
    // given above.
    if (route.has_elevation) fill_elevations(route.points, known);
    return route;
}

}  // namespace pelmora::core
