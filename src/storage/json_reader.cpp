#include "storage/json_reader.hpp"

#include "storage/unicode_text.hpp"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace pelmora::storage::json {

namespace {

// Added to an object that repeats a key; no JSON text written by us contains it.
constexpr const char* kDuplicateMark = "\x01duplicate key";

std::string type_name(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean";
        case Json::value_t::string:
            return "string";
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::number_float:
            return "floating point";
        default:
            return "integer";
    }
}

[[noreturn]] void invalid_type(const Json& value, std::string_view expected) {
    throw ReadError("invalid type: " + type_name(value) + ", expected " + std::string(expected));
}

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
    // One set of keys per open object; a repeat marks that object when it closes.
    struct Open {
        std::set<std::string> keys;
        std::optional<std::string> repeated;
    };
    std::vector<Open> open;
    const Json::parser_callback_t track = [&open](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                open.emplace_back();
                break;
            case Json::parse_event_t::key:
                if (!open.empty()) {
                    const auto& key = parsed.get_ref<const std::string&>();
                    if (!open.back().keys.insert(key).second && !open.back().repeated) {
                        open.back().repeated = key;
                    }
                }
                break;
            case Json::parse_event_t::object_end:
                if (!open.empty()) {
                    if (open.back().repeated && parsed.is_object()) {
                        parsed[kDuplicateMark] = *open.back().repeated;
                    }
                    open.pop_back();
                }
                break;
            default:
                break;
        }
        return true;
    };
    try {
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
