/*
 * Converts between Bluetooth UUID text, 16-bit assigned numbers and the 16 bytes a Uuid holds,
 * most significant byte first.
 */
#include "devices/central/uuid.hpp"

#include "core/uuid.hpp"

namespace pelmora::devices::central {

namespace {

constexpr std::array<std::uint8_t, 16> kBase = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0x80, 0x5f, 0x9b, 0x34, 0xfb};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_dash_position(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

Uuid Uuid::from_u16(std::uint16_t assigned) {
    auto bytes = kBase;
    // The assigned number fills the third and fourth bytes, which are zero in the base: 0x2AD9
    // gives 00002ad9 as the first group.
    bytes[2] = static_cast<std::uint8_t>(assigned >> 8);
    bytes[3] = static_cast<std::uint8_t>(assigned & 0xFF);
    return Uuid(bytes);
}

// Exactly 36 characters with dashes at four fixed places leave 32 hex digits, so nibble / 2 stays
// within 0 to 15.
std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_dash_position(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int v = hex_value(text[i]);
        if (v < 0) return std::nullopt;
        // Even digits fill the high half, odd ones the low half: "2a" gives 0x20, then 0x2A.
        bytes[nibble / 2] =
            static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 ? v : v << 4));
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::to_string() const {
    return core::uuid_text(bytes_);
}

}  // namespace pelmora::devices::central
