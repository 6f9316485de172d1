// A 128-bit Bluetooth UUID. Assigned numbers are expanded with the Bluetooth base UUID
// 0000xxxx-0000-1000-8000-00805f9b34fb; comparisons are always on all 128 bits.
// Plain value; any thread.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::devices::central {

class Uuid {
  public:
    constexpr Uuid() = default;
    constexpr explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // An assigned number expanded with the base UUID.
    static Uuid from_u16(std::uint16_t assigned);
    // The hyphenated text form, either case; nothing when malformed.
    static std::optional<Uuid> parse(std::string_view text);

    // Lower-case hyphenated form, e.g. "00002ad9-0000-1000-8000-00805f9b34fb".
    std::string to_string() const;

    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    auto operator<=>(const Uuid&) const = default;

  private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace pelmora::devices::central
