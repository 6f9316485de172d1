// Reading the storage files' JSON strictly: one document per text, a repeated key rejects its
// object, numbers must fit their field's type, and a missing required key is named. Used
// inside the storage module only; any thread.
#pragma once

#include "storage/json_writer.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelmora::storage::json {

// Raised by the field readers; the storage functions turn it into an error text before it
// could leave the module.
class ReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

bool is_valid_utf8(std::string_view text);

// The whole text as one JSON value (trailing non-whitespace is an error). Objects that
// repeat a key are marked, so that `object` rejects them wherever they sit.
std::optional<Json> parse(std::string_view text, std::string* error = nullptr);

// The value as an object, for reading its fields; "invalid type" or "duplicate field".
const Json& object(const Json& value, std::string_view expected);

// The field, or null when the key is absent.
const Json* find(const Json& object, const char* key);
// The field; "missing field `key`" when absent.
const Json& required(const Json& object, const char* key);

std::uint8_t to_u8(const Json& value);
std::uint16_t to_u16(const Json& value);
std::uint32_t to_u32(const Json& value);
std::uint64_t to_u64(const Json& value);
float to_f32(const Json& value);
bool to_bool(const Json& value);
std::string to_string(const Json& value);

// A key that may be absent or null.
template <class Convert>
auto optional_field(const Json& object, const char* key, Convert convert)
    -> std::optional<decltype(convert(object))> {
    const Json* value = find(object, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return convert(*value);
}

// A key that may be absent (then the default); present, it must hold a valid value.
template <class Convert, class T>
T defaulted_field(const Json& object, const char* key, Convert convert, T fallback) {
    const Json* value = find(object, key);
    return value == nullptr ? fallback : static_cast<T>(convert(*value));
}

}  // namespace pelmora::storage::json
