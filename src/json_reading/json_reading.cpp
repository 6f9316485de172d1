/*
 * Keeps a stack with one key set per open object, so a key is compared only with others of its own
 * object; a parser's start, key and end events must arrive in document order.
 */
#include "json_reading/json_reading.hpp"

namespace pelmora::json_reading {

void RepeatedKeys::object_start() {
    open_.emplace_back();
}

void RepeatedKeys::key(const std::string& key) {
    if (open_.empty()) return;
    Open& innermost = open_.back();
    // The insert fails on a duplicate. For the keys a, b, b, a the result stays b, the first one
    // seen twice.
    if (!innermost.keys.insert(key).second && !innermost.repeated) innermost.repeated = key;
}

std::optional<std::string> RepeatedKeys::object_end() {
    if (open_.empty()) return std::nullopt;
    std::optional<std::string> repeated = std::move(open_.back().repeated);
    open_.pop_back();
    return repeated;
}

std::string type_word(std::string_view parser_type_name, bool floating_point) {
    if (parser_type_name == "null") return "null";
    if (parser_type_name == "boolean") return "boolean";
    if (parser_type_name == "string") return "string";
    if (parser_type_name == "array") return "sequence";
    if (parser_type_name == "object") return "map";
    return floating_point ? "floating point" : "integer";
}

}  // namespace pelmora::json_reading
