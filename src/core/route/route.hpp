// A course to ride: the road's points in order with their elevation and distance along it,
// built from whatever a route file gave. Pure; any thread.
#pragma once

#include "core/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pelmora::core {

inline constexpr double kEarthRadiusM = 6371000.0;
// Points nearer than this to the one before add nothing but noise to the grade.
inline constexpr double kRouteMergeM = 0.5;
// A file that claims more is refused rather than held.
inline constexpr double kRouteMaxLengthM = 1000000.0;
// An end this close to the start makes the route a loop.
inline constexpr double kRouteLoopM = 50.0;

// One point as a file gives it: elevation and distance may be missing.
struct RawRoutePoint {
    double lat_deg = 0;
    double lon_deg = 0;
    std::optional<double> elevation_m;
    std::optional<double> distance_m;
};

struct RoutePoint {
    double lat_deg = 0;
    double lon_deg = 0;
    double elevation_m = 0;
    double distance_m = 0;  // along the route from its first point

    bool operator==(const RoutePoint&) const = default;
};

struct Route {
    std::string name;
    std::vector<RoutePoint> points;  // at least two, distance rising
    bool has_elevation = true;       // false: no point had one and the route rides flat

    double length_m() const { return points.empty() ? 0.0 : points.back().distance_m; }
    bool is_loop() const;
};

// Great-circle distance on a sphere of kEarthRadiusM.
double haversine_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg);

// The route from a file's points: distances from the file when every point has a rising one,
// else haversine; points closer than kRouteMergeM merged; missing elevations taken from the
// neighbours. Fails with the reason when the points make no route.
Result<Route> make_route(std::string name, const std::vector<RawRoutePoint>& raw);

}  // namespace pelmora::core
