// The reader of the Health profile document: any bytes give a profile or a message.
#include "health/profile_document.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto raw = pelmora::health::parse_profile_json(text);
    if (!raw) {
        if (raw.error().empty()) __builtin_trap();
        return 0;
    }
    (void)pelmora::health::to_health_profile(*raw);
    return 0;
}
