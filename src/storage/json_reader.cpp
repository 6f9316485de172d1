/*
 * Parses JSON text into a `Json` tree and converts single values to C++ types. `parse` reports bad
 * syntax through its return value, while the other readers throw `ReadError`. A repeated key
 * doesn't fail the parse: it leaves a mark in its object, and `object` throws on finding it. Pass
 * each object through `object` before `find` or `required`, which don't look for the mark.
 */
#include "storage/json_reader.hpp"

#include "json_reading/json_reading.hpp"
#include "storage/unicode_text.hpp"

#include <cmath>
#include <limits>

namespace pelmora::storage::json {

namespace {

// Added to an object that repeats a key; no JSON text written by us contains it.
constexpr const char* kDuplicateMark = "\x01duplicate key";

std::string type_name(const Json& value) {
    return json_reading::type_word(value.type_name(), value.is_number_float());
}

[[noreturn]] void invalid_type(const Json& value, std::string_view expected) {
    throw ReadError("invalid type: " + type_name(value) + ", expected " + std::string(expected));
}

// The parser stores non-negative integers as unsigned, so the second branch catches negative ones.
// For u8, 255 passes, while 256 and -1 are invalid values. 3.0 is a float and therefore an invalid
// type, even though it is whole.
template <class T>
T to_unsigned(const Json& value, std::string_view expected) {
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        if (n > std::numeric_limits<T>::max()) {
            throw ReadError("invalid value: integer `" + std::to_string(n) + "`, expected " +
                            std::string(expected));
        }
        return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
        throw ReadError("invalid value: integer `" + std::to_string(value.get<std::int64_t>()) +
                        "`, expected " + std::string(expected));
    }
    invalid_type(value, expected);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    return unicode::invalid_utf8_at(text) == std::string_view::npos;
}

std::optional<Json> parse(std::string_view text, std::string* error) {
    // A repeat marks its object when it closes.
    json_reading::RepeatedKeys keys;
    const Json::parser_callback_t track = [&keys](int, Json::parse_event_t event, Json& parsed) {
        return keys.track(event, parsed, kDuplicateMark);
    };
    try {
        // The two flags let syntax errors throw, to be caught below, and make comments in the text
        // an error.
        Json value = Json::parse(text.begin(), text.end(), track, true, false);
        return value;
    } catch (const Json::exception& e) {
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
}

const Json& object(const Json& value, std::string_view expected) {
    if (!value.is_object()) invalid_type(value, expected);
    const auto mark = value.find(kDuplicateMark);
    if (mark != value.end()) {
        throw ReadError("duplicate field `" + mark->get<std::string>() + "`");
    }
    return value;
}

// The pointer leads into `object` and is good only as long as that lives unchanged. A key holding
// JSON null gives a non-null pointer.
const Json* find(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json& required(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (value == nullptr) throw ReadError(std::string("missing field `") + key + "`");
    return *value;
}

std::uint8_t to_u8(const Json& value) {
    return to_unsigned<std::uint8_t>(value, "u8");
}
std::uint16_t to_u16(const Json& value) {
    return to_unsigned<std::uint16_t>(value, "u16");
}
std::uint32_t to_u32(const Json& value) {
    return to_unsigned<std::uint32_t>(value, "u32");
}
std::uint64_t to_u64(const Json& value) {
    return to_unsigned<std::uint64_t>(value, "u64");
}

// Accepts integers as well, so 5 and 5.0 read the same.
float to_f32(const Json& value) {
    if (!value.is_number()) invalid_type(value, "f32");
    return static_cast<float>(value.get<double>());
}

bool to_bool(const Json& value) {
    if (!value.is_boolean()) invalid_type(value, "a boolean");
    return value.get<bool>();
}

std::string to_string(const Json& value) {
    if (!value.is_string()) invalid_type(value, "a string");
    return value.get<std::string>();
}

}  // namespace pelmora::storage::json
