// Little-endian field readers over a notification payload. Callers check the length first;
// these helpers never look past the span they are given. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmora::devices {

using Bytes = std::span<const std::uint8_t>;

// True when `count` bytes starting at `offset` lie inside the payload (overflow-safe).
inline bool has_bytes(Bytes bytes, std::size_t offset, std::size_t count) {
    return offset <= bytes.size() && count <= bytes.size() - offset;
}

inline std::uint16_t read_u16le(Bytes bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t read_u24le(Bytes bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16);
}

}  // namespace pelmora::devices
