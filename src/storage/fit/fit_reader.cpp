/*
 * Turns the bytes of a FIT file into a flat list of data messages. `read_messages` checks the
 * header, the sizes and the checksums first, then walks the data section once with a `Cursor`. A
 * definition message fills one of 16 slots, and each data message is cut into fields by the slot
 * its header byte names, with `decode_value` reading each field. The slots and the last timestamp
 * carry over from message to message, so the data can only be read in file order. A failure at any
 * point returns an error and no partial list.
 */
#include "storage/fit/fit_reader.hpp"

#include "storage/fit/fit_writer.hpp"

#include <fmt/format.h>
#include <array>
#include <cstring>

namespace pelmora::storage::fit {
namespace {

constexpr std::uint8_t kTimestampField = 253;

struct FieldDefinition {
    std::uint8_t number = 0;
    std::uint8_t size = 0;
    std::uint8_t base_type = 0;
};

// The layout of one local message type, which a later definition under the same number replaces
// whole. `defined` tells a slot that was never filled from a valid layout with no fields.
struct Definition {
    bool defined = false;
    bool big_endian = false;
    std::uint16_t global = 0;
    std::vector<FieldDefinition> fields;
    std::size_t developer_bytes = 0;  // skipped: their meaning lives in other messages
};

// Bytes of one element of a base type, and whether it is signed, a float, or "z" (0 invalid).
struct TypeInfo {
    std::uint8_t size = 1;
    bool is_signed = false;
    bool is_float = false;
    bool zero_invalid = false;
    bool numeric = true;
};

// Only the low five bits select the type, so 0x84 and 0x04 both give uint16. Types without a
// numeric reading come back with `numeric` false, which makes `decode_value` return none for them.
TypeInfo type_info(std::uint8_t base_type) {
    switch (base_type & 0x1F) {
        case 0x00:
            return {1, false, false, false, true};  // enum
        case 0x01:
            return {1, true, false, false, true};  // sint8
        case 0x02:
            return {1, false, false, false, true};  // uint8
        case 0x03:
            return {2, true, false, false, true};  // sint16
        case 0x04:
            return {2, false, false, false, true};  // uint16
        case 0x05:
            return {4, true, false, false, true};  // sint32
        case 0x06:
            return {4, false, false, false, true};  // uint32
        case 0x08:
            return {4, false, true, false, true};  // float32
        case 0x09:
            return {8, false, true, false, true};  // float64
        case 0x0A:
            return {1, false, false, true, true};  // uint8z
        case 0x0B:
            return {2, false, false, true, true};  // uint16z
        case 0x0C:
            return {4, false, false, true, true};  // uint32z
        case 0x0E:
            return {8, true, false, false, true};  // sint64
        case 0x0F:
            return {8, false, false, false, true};  // uint64
        case 0x10:
            return {8, false, false, true, true};  // uint64z
        default:
            return {1, false, false, false, false};  // string (0x07), byte (0x0D), unknown
    }
}

// Builds the value from its most significant byte down, so little-endian input is walked from its
// last byte: 34 12 gives 0x1234. The result doesn't depend on the host's byte order. `size` must
// be at most 8, or the top bytes are shifted out.
std::uint64_t read_uint(const unsigned char* p, std::size_t size, bool big_endian) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t k = big_endian ? i : size - 1 - i;
        v = (v << 8) | p[k];
    }
    return v;
}

// The first element of a field, none when it is the type's "invalid" value.
std::optional<std::int64_t> decode_value(const unsigned char* p, const FieldDefinition& f,
                                         bool big_endian) {
    const TypeInfo t = type_info(f.base_type);
    // The size comes from the file and need not suit the type. A whole number of elements passes:
    // 6 bytes of uint16 is an array of three, of which the first is read. A size of 0 or 3 gives
    // none, and the caller still steps over the bytes.
    if (!t.numeric || f.size < t.size || f.size % t.size != 0) return std::nullopt;
    const std::uint64_t raw = read_uint(p, t.size, big_endian);
    const unsigned bits = 8u * t.size;
    // Shifting a 64-bit value by 64 is undefined, so the 8-byte mask is written out.
    const std::uint64_t all_ones = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
    if (t.is_float) {
        if (raw == all_ones) return std::nullopt;
        double d = 0;
        if (t.size == 4) {
            float f32 = 0;
            const auto r32 = static_cast<std::uint32_t>(raw);
            std::memcpy(&f32, &r32, 4);
            d = f32;
        } else {
            std::memcpy(&d, &raw, 8);
        }
        // The bounds lie just inside the int64 range, which keeps the cast below defined. The test
        // is negated because every comparison with NaN is false.
        if (!(d > -9.2e18 && d < 9.2e18)) return std::nullopt;  // NaN, infinite, out of range
        return static_cast<std::int64_t>(d);
    }
    // The invalid value depends on the type: 0xFF is absent in a uint8 but 255 in a uint8z, where
    // 0 is the absent one. Signed types use their largest positive value, so all ones remains a
    // plain -1.
    if (t.zero_invalid) {
        if (raw == 0) return std::nullopt;
    } else if (t.is_signed) {
        if (raw == (all_ones >> 1)) return std::nullopt;  // 0x7F…
    } else if (raw == all_ones) {
        return std::nullopt;
    }
    // Fills the bits above the element with ones: sint16 0xFFFE becomes 0xFFFFFFFFFFFFFFFE, which
    // is -2. An 8-byte value already has its sign in place.
    if (t.is_signed && bits < 64 && (raw >> (bits - 1)) != 0) {
        return static_cast<std::int64_t>(raw | ~all_ones);  // sign-extended
    }
    // An unsigned 64-bit value above INT64_MAX would turn negative in the cast, so it is read as
    // absent.
    if (!t.is_signed && raw > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(raw);
}

// A forward-only position in the data section. `take` does no bounds check of its own: call `has`
// with the same count first.
class Cursor {
  public:
    Cursor(const unsigned char* data, std::size_t size) : p_(data), end_(data + size) {}
    bool has(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }
    const unsigned char* take(std::size_t n) {
        const unsigned char* at = p_;
        p_ += n;
        return at;
    }
    std::size_t offset(const unsigned char* start) const {
        return static_cast<std::size_t>(p_ - start);
    }
    bool done() const { return p_ == end_; }

  private:
    const unsigned char* p_;
    const unsigned char* end_;
};

}  // namespace

// The first field with this number wins. None means either that the message lacks the field or
// that its value was invalid.
std::optional<std::int64_t> Message::field(std::uint8_t number) const {
    for (const FieldValue& f : fields) {
        if (f.number == number) return f.value;
    }
    return std::nullopt;
}

core::Result<std::vector<Message>> read_messages(std::string_view bytes) {
    using Fail = core::Failure;
    const auto* file = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12) return Fail{"Not a FIT file: too short"};
    const std::uint8_t header_size = file[0];
    // The second size test matters for a 14-byte header, since only 12 bytes are known to exist so
    // far.
    if ((header_size != 12 && header_size != 14) || bytes.size() < header_size ||
        bytes.substr(8, 4) != ".FIT") {
        return Fail{"Not a FIT file: no FIT header"};
    }
    const std::uint32_t data_size = static_cast<std::uint32_t>(read_uint(file + 4, 4, false));
    // Summed in 64 bits because `data_size` comes from the file: 14 + 0xFFFFFFFF would wrap to 13
    // in 32 bits and pass. The extra 2 bytes are the checksum after the data.
    if (static_cast<std::uint64_t>(header_size) + data_size + 2 > bytes.size()) {
        return Fail{"Damaged FIT file: it ends before its data does"};
    }
    if (header_size == 14) {
        const auto header_crc = static_cast<std::uint16_t>(read_uint(file + 12, 2, false));
        // A stored 0 means the header carries no checksum of its own; the file checksum below
        // still covers the header.
        if (header_crc != 0 && header_crc != crc16(bytes.substr(0, 12))) {
            return Fail{"Damaged FIT file: the header's checksum does not match"};
        }
    }
    const std::size_t covered = header_size + data_size;
    const auto file_crc = static_cast<std::uint16_t>(read_uint(file + covered, 2, false));
    if (file_crc != crc16(bytes.substr(0, covered))) {
        return Fail{"Damaged FIT file: the checksum does not match"};
    }

    std::array<Definition, 16> definitions{};
    std::vector<Message> out;
    std::optional<std::uint32_t> last_timestamp;
    Cursor c(file + header_size, data_size);
    const unsigned char* const start = file + header_size;
    while (!c.done()) {
        // Counted from the start of the data section, not of the file: with a 14-byte header, byte
        // 0 in an error text is byte 14 of the file.
        const std::size_t at = c.offset(start);
        const std::uint8_t header = *c.take(1);
        const bool compressed = (header & 0x80) != 0;
        // The compressed bit must be tested first, because there 0x40 is part of the local type.
        // 0xC3 is a compressed header for local type 2 with offset 3, not a definition.
        if (!compressed && (header & 0x40) != 0) {
            // A definition: the fields that data messages of this local type carry.
            Definition d;
            d.defined = true;
            if (!c.has(5))
                return Fail{fmt::format("Damaged FIT file: definition cut short at byte {}", at)};
            const unsigned char* fixed = c.take(5);
            // The byte order must be known before the global number, which is itself stored in
            // that order.
            d.big_endian = fixed[1] == 1;
            d.global = static_cast<std::uint16_t>(read_uint(fixed + 2, 2, d.big_endian));
            const std::uint8_t count = fixed[4];
            if (!c.has(3u * count))
                return Fail{fmt::format("Damaged FIT file: definition cut short at byte {}", at)};
            const unsigned char* defs = c.take(3u * count);
            for (std::uint8_t i = 0; i < count; ++i) {
                d.fields.push_back({defs[3 * i], defs[3 * i + 1], defs[3 * i + 2]});
            }
            if ((header & 0x20) != 0) {
                if (!c.has(1))
                    return Fail{
                        fmt::format("Damaged FIT file: definition cut short at byte {}", at)};
                const std::uint8_t dev_count = *c.take(1);
                if (!c.has(3u * dev_count))
                    return Fail{
                        fmt::format("Damaged FIT file: definition cut short at byte {}", at)};
                const unsigned char* dev = c.take(3u * dev_count);
                // Only the sizes are summed, which is all a data message needs to step over these
                // bytes.
                for (std::uint8_t i = 0; i < dev_count; ++i) d.developer_bytes += dev[3 * i + 1];
            }
            definitions[header & 0x0F] = std::move(d);
            continue;
        }
        const std::uint8_t local = compressed ? (header >> 5) & 0x03 : header & 0x0F;
        const Definition& d = definitions[local];
        // Without a layout the message's length is unknown, so the next header can't be found and
        // the read has to stop.
        if (!d.defined) {
            return Fail{fmt::format(
                "Damaged FIT file: a message of undefined local type {} at byte {}", local, at)};
        }
        Message m;
        m.global = d.global;
        for (const FieldDefinition& f : d.fields) {
            if (!c.has(f.size))
                return Fail{fmt::format("Damaged FIT file: a message cut short at byte {}", at)};
            const unsigned char* p = c.take(f.size);
            m.fields.push_back({f.number, decode_value(p, f, d.big_endian)});
            if (f.number == kTimestampField && m.fields.back().value &&
                *m.fields.back().value >= 0 && *m.fields.back().value <= UINT32_MAX) {
                m.timestamp = static_cast<std::uint32_t>(*m.fields.back().value);
            }
        }
        // Developer bytes follow the ordinary fields, so they are skipped only after those are
        // read.
        if (!c.has(d.developer_bytes))
            return Fail{fmt::format("Damaged FIT file: a message cut short at byte {}", at)};
        c.take(d.developer_bytes);
        if (compressed) {
            // Five bits of offset on the last full timestamp, rolling over every 32 s.
            if (!last_timestamp) {
                return Fail{
                    fmt::format("Damaged FIT file: a compressed timestamp before any "
                                "timestamp at byte {}",
                                at)};
            }
            const std::uint32_t offset = header & 0x1F;
            // After timestamp 100 (96 + 4), offset 10 gives 106. Offset 2 is below 4, so 98
            // becomes 130. The result replaces a timestamp read from field 253.
            std::uint32_t t = (*last_timestamp & ~0x1Fu) | offset;
            if (offset < (*last_timestamp & 0x1Fu)) t += 0x20;
            m.timestamp = t;
        }
        // Timestamps from compressed headers move the base too, so repeated rollovers add up:
        // after 130, offset 1 gives 161.
        if (m.timestamp) last_timestamp = m.timestamp;
        // A hostile file of tiny messages must not make the reader hold millions of them.
        if (out.size() >= kMaxMessages) {
            return Fail{"Not a ride file: more messages than 24 hours of riding could write"};
        }
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace pelmora::storage::fit
