/*
 * Writes a `Json` tree as text, either indented or compact. Both dump functions run the same
 * recursive `write`, which appends to one string and differs only in the whitespace it adds.
 * Strings and keys are escaped by the library, while integers and floats are formatted here,
 * floats at 32-bit precision.
 */
#include "storage/json_writer.hpp"

#include "core/float_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pelmora::storage::json {

namespace {

// A 64-bit integer takes at most 20 characters, sign included, so the buffer can't run out and the
// error code needs no check.
void append_int(std::string& out, auto value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void append_string(std::string& out, const std::string& text) {
    // nlohmann's escaping matches ours (quote, backslash, control characters; raw UTF-8);
    // invalid UTF-8 is replaced rather than thrown.
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_indent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// `depth` is the nesting level of `value` itself: its children are indented one level deeper, and
// its closing bracket returns to `depth`. The opening bracket gets no indent, because the caller
// has already placed it, often after a key. In pretty form, the 1 in {"a":[1]} stands on its own
// line after four spaces.
void write(std::string& out, const Json& value, bool pretty, int depth) {
    switch (value.type()) {
        case Json::value_t::object: {
            // Without this case, pretty output would break the line between the two brackets.
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out += ',';
                first = false;
                if (pretty) {
                    out += '\n';
                    append_indent(out, depth + 1);
                }
                append_string(out, it.key());
                out += pretty ? ": " : ":";
                write(out, it.value(), pretty, depth + 1);
            }
            if (pretty) {
                out += '\n';
                append_indent(out, depth);
            }
            out += '}';
            return;
        }
        case Json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ',';
                first = false;
                if (pretty) {
                    out += '\n';
                    append_indent(out, depth + 1);
                }
                write(out, item, pretty, depth + 1);
            }
            if (pretty) {
                out += '\n';
                append_indent(out, depth);
            }
            out += ']';
            return;
        }
        case Json::value_t::string:
            append_string(out, value.get_ref<const std::string&>());
            return;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            append_int(out, value.get<std::int64_t>());
            return;
        // Kept apart from signed integers because values above INT64_MAX would come out negative:
        // 18446744073709551615 would be written as -1.
        case Json::value_t::number_unsigned:
            append_int(out, value.get<std::uint64_t>());
            return;
        case Json::value_t::number_float:
            // A float that was stored as a double returns here to exactly the same float, so 0.1f
            // isn't written with the extra digits of its double form.
            out += format_f32(static_cast<float>(value.get<double>()));
            return;
        default:  // null, and the binary/discarded kinds that never occur in our files
            out += "null";
            return;
    }
}

}  // namespace

std::string format_f32(float value) {
    return core::format_f32(value);
}

// Nested levels are indented by two spaces each, and no line break follows the last bracket.
std::string dump_pretty(const Json& value) {
    std::string out;
    write(out, value, true, 0);
    return out;
}

std::string dump_compact(const Json& value) {
    std::string out;
    write(out, value, false, 0);
    return out;
}

}  // namespace pelmora::storage::json
