/*
 * Builds a FIT file in memory. `define` and `write` append messages to `data_`, and `finish` puts
 * the header before them and the checksum after. `definitions_` keeps the field list of each local
 * type, because `write` takes the order, sizes and invalid values from it; a type must therefore
 * be defined before it is written. `finish` changes nothing in the writer.
 */
#include "storage/fit/fit_writer.hpp"

#include <algorithm>
#include <array>

namespace pelmora::storage::fit {
namespace {

constexpr std::uint16_t kProfileVersion = 2132;  // profile 21.32
constexpr std::uint8_t kProtocolVersion = 0x20;  // 2.0

// Used both for the size announced in a definition and for the bytes `write` emits. The two must
// agree, or a reader loses its place in the data.
std::size_t size_of(BaseType type) {
    switch (type) {
        case BaseType::Enum:
        case BaseType::UInt8:
            return 1;
        case BaseType::UInt16:
        case BaseType::SInt16:
            return 2;
        case BaseType::UInt32:
        case BaseType::UInt32z:
        case BaseType::SInt32:
            return 4;
    }
    return 1;
}

std::uint64_t invalid_of(BaseType type) {
    switch (type) {
        case BaseType::Enum:
        case BaseType::UInt8:
            return 0xFF;
        case BaseType::UInt16:
            return 0xFFFF;
        case BaseType::UInt32:
            return 0xFFFFFFFF;
        case BaseType::UInt32z:
            return 0;
        case BaseType::SInt32:
            return 0x7FFFFFFF;
        case BaseType::SInt16:
            return 0x7FFF;
    }
    return 0xFF;
}

// Lowest byte first: 0x1234 in 2 bytes is 34 12. Bits beyond `bytes` are dropped.
void put_le(std::string& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

// Works through each byte in two halves, low four bits first, so a table of 16 entries is enough.
// `crc` is the only state: passing the result for one piece in with the next gives the same value
// as one call over both.
std::uint16_t crc16(std::string_view bytes, std::uint16_t crc) {
    static constexpr std::array<std::uint16_t, 16> kTable = {
        0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
        0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        std::uint16_t tmp = kTable[crc & 0xF];
        crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
        crc = static_cast<std::uint16_t>(crc ^ tmp ^ kTable[byte & 0xF]);
        tmp = kTable[crc & 0xF];
        crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
        crc = static_cast<std::uint16_t>(crc ^ tmp ^ kTable[(byte >> 4) & 0xF]);
    }
    return crc;
}

void FitWriter::define(std::uint8_t local, std::uint16_t global,
                       std::initializer_list<FieldDef> fields) {
    local &= 0x0F;
    data_.push_back(static_cast<char>(0x40 | local));
    data_.push_back(0);  // reserved
    data_.push_back(0);  // little-endian fields
    put_le(data_, global, 2);
    // The count is a single byte, so a definition can hold at most 255 fields.
    data_.push_back(static_cast<char>(fields.size()));
    for (const FieldDef& f : fields) {
        data_.push_back(static_cast<char>(f.number));
        data_.push_back(static_cast<char>(size_of(f.type)));
        data_.push_back(static_cast<char>(f.type));
    }
    definitions_[local].assign(fields);
}

void FitWriter::write(std::uint8_t local, std::initializer_list<Value> values) {
    local &= 0x0F;
    const std::vector<FieldDef>& fields = definitions_[local];
    data_.push_back(static_cast<char>(local));
    auto value = values.begin();
    for (const FieldDef& f : fields) {
        const std::uint64_t invalid = invalid_of(f.type);
        // The largest valid value of an unsigned field is one below its invalid value.
        const std::uint64_t largest = f.type == BaseType::UInt32z ? 0xFFFFFFFF : invalid - 1;
        std::uint64_t v = invalid;
        if (value != values.end() && value->has_value()) {
            if (f.type == BaseType::SInt32) {
                // Held within the field's range; its invalid value is the top one.
                const auto s = std::clamp(static_cast<std::int64_t>(**value),
                                          std::int64_t{-0x7FFFFFFF}, std::int64_t{0x7FFFFFFE});
                v = static_cast<std::uint32_t>(static_cast<std::int32_t>(s));
            } else if (f.type == BaseType::SInt16) {
                // The cast to int64 brings back the sign that `signed_value` stored as bits.
                // -40000 is written as -32767, and 40000 as 32766.
                const auto s = std::clamp(static_cast<std::int64_t>(**value), std::int64_t{-0x7FFF},
                                          std::int64_t{0x7FFE});
                v = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
            } else {
                v = std::min(**value, largest);
            }
        }
        put_le(data_, v, size_of(f.type));
        // When values run out, the remaining fields are written as invalid, so the message keeps
        // its defined length. Surplus values are ignored.
        if (value != values.end()) ++value;
    }
}

std::string FitWriter::finish() const {
    std::string out;
    out.reserve(14 + data_.size() + 2);
    out.push_back(14);
    out.push_back(static_cast<char>(kProtocolVersion));
    put_le(out, kProfileVersion, 2);
    put_le(out, data_.size(), 4);
    out += ".FIT";
    // `out` holds exactly the first 12 header bytes here, which is what this checksum covers. The
    // last one covers everything before it, this one included.
    put_le(out, crc16(out), 2);
    out += data_;
    put_le(out, crc16(out), 2);
    return out;
}

}  // namespace pelmora::storage::fit
