// The TCX route reader on hostile text, through the whole path a route file takes: the
// document, then the route and its profile.
#include "core/route/route_profile.hpp"
#include "storage/routes/route_file.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto route = pelmora::storage::parse_route(input, "fuzz.tcx")) {
        const auto profile = pelmora::core::make_profile(*route);
        (void)profile.grade_at(route->length_m() / 2);
    }
    return 0;
}
