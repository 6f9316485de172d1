// The Health bridge's workout document reader: any bytes give a payload or a message, never a
// crash; an accepted payload's timestamps go through the date reader too.
#include "health/workout_document.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    const auto payload = pelmora::health::decode_workout_payload(json);
    if (!payload) {
        if (payload.error().empty()) __builtin_trap();
        return 0;
    }
    (void)pelmora::health::parse_workout_times(payload->start_iso, payload->end_iso);
    return 0;
}
