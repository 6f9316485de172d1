// A route ready to ride: the road and its profile, made once and shared (read-only) by the
// route list and the ride that follows it. Pure; any thread.
#pragma once

#include "core/route/route.hpp"
#include "core/route/route_profile.hpp"

#include <memory>

namespace pelmora::core {

struct Course {
    Route route;
    RouteProfile profile;
    bool loop = false;

    double length_m() const { return profile.length_m; }
};

std::shared_ptr<const Course> make_course(Route route);

}  // namespace pelmora::core
