// libFuzzer target: any byte string through the Indoor Bike Data parser.
#include "devices/parsers/indoor_bike_data.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = pelmora::devices::parse_indoor_bike({data, size});
    // The plausibility limits hold for every input.
    if (parsed.speed_kmh && *parsed.speed_kmh > 120.0f) std::abort();
    if (parsed.cadence_rpm && *parsed.cadence_rpm > 250) std::abort();
    if (parsed.power_w && *parsed.power_w > 3000) std::abort();
    if (parsed.distance_m && *parsed.distance_m > 0xFFFFFF) std::abort();
    return 0;
}
