// Reads FIT files of any origin (not only ours): the header and CRC checked, definition
// messages with their local types and byte order, compressed timestamp headers, developer
// fields skipped, "invalid" values read as absent. It knows nothing of what the messages mean.
// Pure; any thread.
#pragma once

#include "core/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pelmora::storage::fit {

// One field of a data message: its number and its first value (integers as they are, floats
// truncated; strings and byte arrays have none).
struct FieldValue {
    std::uint8_t number = 0;
    std::optional<std::int64_t> value;
};

struct Message {
    std::uint16_t global = 0;  // the profile's message number (20 = record, …)
    std::vector<FieldValue> fields;
    // Its timestamp (field 253, or from a compressed header), seconds since 1989-12-31 UTC.
    std::optional<std::uint32_t> timestamp;

    std::optional<std::int64_t> field(std::uint8_t number) const;
};

// A day of riding at one record a second, with room for the events, laps and device
// messages around them: a file with more is not a ride and is refused.
inline constexpr std::size_t kMaxRideSecs = 24 * 3600;
inline constexpr std::size_t kMaxMessages = 4 * kMaxRideSecs;

// The data messages in file order, or why the file cannot be read.
core::Result<std::vector<Message>> read_messages(std::string_view bytes);

}  // namespace pelmora::storage::fit
