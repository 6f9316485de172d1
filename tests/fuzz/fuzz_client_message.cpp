// Client messages come from any device on the rider's network: reading one must never crash,
// and a message that reads must be one of the three kinds.
#include "companion/protocol.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto message = pelmora::companion::ClientMessage::from_json(text)) {
        if (message->value.index() > 2) __builtin_trap();
    }
    return 0;
}
