/*
 * Builds a route's profile and loop flag once and bundles them with the route as one shared,
 * read-only object.
 */
#include "core/route/course.hpp"

#include <utility>

namespace pelmora::core {

std::shared_ptr<const Course> make_course(Route route) {
    auto course = std::make_shared<Course>();
    // Profile and loop flag must be taken before `route` is moved from below.
    course->profile = make_profile(route);
    course->loop = route.is_loop();
    course->route = std::move(route);
    return course;
}

}  // namespace pelmora::core
