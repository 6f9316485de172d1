// A small writer of FIT files (the activity format sports platforms import): definition and
// data messages with little-endian fields, the 14-byte header and the CRC. It knows nothing
// of what the messages mean. Any thread, one writer per file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::storage::fit {

enum class BaseType : std::uint8_t {
    Enum = 0x00,
    UInt8 = 0x02,
    UInt16 = 0x84,
    UInt32 = 0x86,
    UInt32z = 0x8C,
    SInt32 = 0x85,
    SInt16 = 0x83,
};

struct FieldDef {
    std::uint8_t number = 0;
    BaseType type = BaseType::UInt8;
};

// A field's value; none is written as the type's "invalid" value. A signed field takes its
// value's two's-complement bits (`signed_value`).
using Value = std::optional<std::uint64_t>;

inline Value signed_value(std::int64_t v) {
    return static_cast<std::uint64_t>(v);
}

class FitWriter {
  public:
    // (Re)defines local message type `local` (0-15) as global message `global`.
    void define(std::uint8_t local, std::uint16_t global, std::initializer_list<FieldDef> fields);
    // A data message of a defined local type, one value per field in definition order; a
    // value too large for its field is written as the largest it holds.
    void write(std::uint8_t local, std::initializer_list<Value> values);
    // The whole file: header, messages, CRC.
    std::string finish() const;

  private:
    std::string data_;
    std::vector<FieldDef> definitions_[16];
};

// The FIT CRC-16 of `bytes`, continuing from `crc`.
std::uint16_t crc16(std::string_view bytes, std::uint16_t crc = 0);

}  // namespace pelmora::storage::fit
