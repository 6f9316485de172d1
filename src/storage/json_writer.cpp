#include "storage/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pelmora::storage::json {

namespace {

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

void write(std::string& out, const Json& value, bool pretty, int depth) {
    switch (value.type()) {
        case Json::value_t::object: {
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
        case Json::value_t::number_unsigned:
            append_int(out, value.get<std::uint64_t>());
            return;
        case Json::value_t::number_float:
            out += format_f32(static_cast<float>(value.get<double>()));
            return;
        default:  // null, and the binary/discarded kinds that never occur in our files
            out += "null";
            return;
    }
}

}  // namespace

std::string format_f32(float value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits and exponent from the standard library, laid out the way
    // JSON writers conventionally do (plain up to 13 integer digits, else scientific).
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (const char c : sci.substr(0, e_pos)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_pos + 1);
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    const int length = static_cast<int>(digits.size());
    const int kk = exponent + 1;  // 10^(kk-1) <= |value| < 10^kk
    const int k = kk - length;
    if (k >= 0 && kk <= 13) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 13) {
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -6 && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        append_int(out, kk - 1);
    }
    return out;
}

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
