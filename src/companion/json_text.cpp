/*
 * Builds one JSON text by appending to a single string, with no tree and no stack of open
 * brackets. Keys, values and opening brackets first go through separate(), which decides on the
 * comma from one flag. Keys and string values share the same escaping. Nesting is not checked: the
 * caller must pair the brackets and follow each key with one value.
 */
#include "companion/json_text.hpp"

#include "core/float_text.hpp"
#include "core/utf8.hpp"

#include <charconv>

namespace pelmora::companion {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        if (c >= 0x80) {
            const std::size_t n = core::utf8_sequence_length(text);
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
                text.remove_prefix(1);
            } else {
                out.append(text.substr(0, n));
                text.remove_prefix(n);
            }
            continue;
        }
        text.remove_prefix(1);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void JsonText::separate() {
    if (!first_) out_ += ',';
    first_ = false;
}

void JsonText::begin_object() {
    separate();
    out_ += '{';
    first_ = true;
}

// A closed object counts as a written member of its parent, so clearing the flag gives the next
// sibling its comma. This is why one flag is enough at any depth.
void JsonText::end_object() {
    out_ += '}';
    first_ = false;
}

void JsonText::begin_array() {
    separate();
    out_ += '[';
    first_ = true;
}

void JsonText::end_array() {
    out_ += ']';
    first_ = false;
}

void JsonText::key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_ += ':';
    first_ = true;  // the value that follows takes no comma
}

void JsonText::value(std::string_view text) {
    separate();
    append_json_string(out_, text);
}

void JsonText::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
}

void JsonText::value(float number) {
    separate();
    out_ += core::format_f32(number);
}

void JsonText::unsigned_value(std::uint64_t number) {
    separate();
    // The largest 64-bit number has 20 digits, so the conversion cannot run out of room.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, number);
    out_.append(buf, result.ptr);
}

void JsonText::null() {
    separate();
    out_ += "null";
}

}  // namespace pelmora::companion
