/*
 * Takes the shortest digits and the exponent from std::to_chars, then places the decimal point
 * itself. The sign is written first, so the layout branches deal only with the magnitude.
 */
#include "core/float_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pelmora::core {

namespace {

void append_int(std::string& out, int value) {
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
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
    // std::from_chars does not accept a leading plus, which to_chars writes in forms such as
    // "7.5e+01".
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    const int length = static_cast<int>(digits.size());
    // kk is the number of digits before the decimal point, and k the zeros missing after the
    // digits: 68.5 has digits 685, exponent 1, kk 2 and k -1, so the second branch writes 68, a
    // point and 5.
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
        // For 0.001 the exponent is -3 and kk is -2, so two zeros go between the point and the 1.
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        // 1.5e-7 has kk -6 and lands here, as does 1e20 with kk 21; a single digit gets no point.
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

}  // namespace pelmora::core
