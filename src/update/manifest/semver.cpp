/*
 * Turns version texts into SemVer values, writes them back and orders them. The parser cuts the
 * text at its separators first, then checks the numbers and identifiers piece by piece; the first
 * refused piece ends the parse with a reason. The ordering leans on what the parser guarantees:
 * identifiers are non-empty, and numeric ones may be longer than any integer type, so they are
 * kept and compared as digit strings. A SemVer filled in by hand has to keep the same rules for
 * the ordering and the written text to hold.
 */
#include "update/manifest/semver.hpp"

#include <algorithm>
#include <charconv>

namespace pelmora::update {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for an empty text as well, so the parsers refuse empty parts before they ask.
bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

// Always false, so that a bool parser can refuse and give its reason in one return statement. A
// null `error` drops the reason.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool parse_number(std::string_view part, const char* name, std::uint64_t& out, std::string* error) {
    if (part.empty()) return fail(error, std::string("empty ") + name + " version number");
    if (!all_digits(part)) {
        return fail(error, std::string("unexpected character in ") + name + " version number");
    }
    // "0" passes and "01" does not, which leaves each number a single spelling.
    if (part.size() > 1 && part[0] == '0') {
        return fail(error, std::string("leading zero in ") + name + " version number");
    }
    // Only digits get this far, so the one failure left is a value past 64 bits:
    // 18446744073709551615 is accepted, one more is refused.
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
    if (ec != std::errc() || end != part.data() + part.size()) {
        return fail(error, std::string(name) + " version number is too large");
    }
    return true;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric pre-release identifiers
// without leading zeros (build metadata may have them).
bool parse_identifiers(std::string_view text, bool pre_release, std::vector<std::string>& out,
                       std::string* error) {
    const char* what = pre_release ? "pre-release" : "build metadata";
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        // With "a..b" or a trailing dot this yields an empty identifier, refused just below. After
        // a trailing dot `start` equals the text's size, which substr still allows.
        const std::string_view id = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (id.empty()) return fail(error, std::string("empty ") + what + " identifier");
        if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
            return fail(error, std::string("unexpected character in ") + what + " identifier");
        }
        // "rc.0" and "rc.0a" pass, "rc.01" does not: only an identifier made entirely of digits
        // counts as a number.
        if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id)) {
            return fail(error, "leading zero in numeric pre-release identifier");
        }
        out.emplace_back(id);
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// Numeric identifiers by value (their digits may not fit 64 bits), then by written length
// (leading zeros, build metadata only); numeric below alphanumeric; alphanumeric in ASCII
// order; a list that is a prefix of the other is lower.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& x = a[i];
        const std::string& y = b[i];
        const bool x_num = all_digits(x);
        const bool y_num = all_digits(y);
        if (x_num != y_num)
            return x_num ? std::strong_ordering::less : std::strong_ordering::greater;
        std::strong_ordering order = std::strong_ordering::equal;
        if (x_num) {
            // Leading zeros are dropped. A text of zeros only finds no other character, and the
            // min turns that npos into the text's size, leaving an empty view that ranks below any
            // other number.
            const std::string_view xv =
                std::string_view(x).substr(std::min(x.find_first_not_of('0'), x.size()));
            const std::string_view yv =
                std::string_view(y).substr(std::min(y.find_first_not_of('0'), y.size()));
            // Without leading zeros, more digits mean a larger value, and at equal length
            // character order is numeric order: "10" is above "9" by size, "12" above "11" by
            // comparison.
            order = xv.size() <=> yv.size();
            if (order == 0) order = xv.compare(yv) <=> 0;
            // Same value, different spelling: "7" is below "007". Without this step two different
            // build texts would compare as equal.
            if (order == 0) order = x.size() <=> y.size();
        } else {
            order = x.compare(y) <=> 0;
        }
        if (order != 0) return order;
    }
    // All shared positions are equal, so the longer list is higher: "rc" is below "rc.1". An empty
    // list is below every other, which places a version without build metadata lowest.
    return a.size() <=> b.size();
}

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) {
        // An empty `out` marks the first identifier; this works because identifiers are never
        // empty.
        if (!out.empty()) out += '.';
        out += id;
    }
    return out;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text, std::string* error) {
    SemVer v;
    std::string_view core = text;
    std::string_view pre, build;
    bool has_pre = false, has_build = false;
    // Build metadata starts at the first "+"; a pre-release at the first "-" before it.
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        // Cutting at "+" before looking for "-" keeps a hyphen in the build metadata from starting
        // a pre-release: "1.0.0+a-b" has build "a-b" and no pre-release.
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        has_build = true;
    }
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        has_pre = true;
    }
    const auto dot1 = core.find('.');
    const auto dot2 = dot1 == std::string_view::npos ? dot1 : core.find('.', dot1 + 1);
    if (dot1 == std::string_view::npos || dot2 == std::string_view::npos) {
        fail(error, "expected three version numbers MAJOR.MINOR.PATCH");
        return std::nullopt;
    }
    if (!parse_number(core.substr(0, dot1), "major", v.major, error) ||
        !parse_number(core.substr(dot1 + 1, dot2 - dot1 - 1), "minor", v.minor, error) ||
        !parse_number(core.substr(dot2 + 1), "patch", v.patch, error)) {
        return std::nullopt;
    }
    // The flags, not the texts, decide whether to parse: "1.0.0-" and "1.0.0+" have an empty part
    // after the separator and must be refused, not read as "1.0.0".
    if (has_pre && !parse_identifiers(pre, true, v.pre_release, error)) return std::nullopt;
    if (has_build && !parse_identifiers(build, false, v.build, error)) return std::nullopt;
    return v;
}

std::string to_string(const SemVer& v) {
    std::string out =
        std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' + std::to_string(v.patch);
    if (!v.pre_release.empty()) out += '-' + joined(v.pre_release);
    if (!v.build.empty()) out += '+' + joined(v.build);
    return out;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
    if (auto o = a.major <=> b.major; o != 0) return o;
    if (auto o = a.minor <=> b.minor; o != 0) return o;
    if (auto o = a.patch <=> b.patch; o != 0) return o;
    // A release is above its pre-releases.
    if (a.pre_release.empty() != b.pre_release.empty()) {
        // Decided before the lists are compared, because there an empty list is the lowest and
        // 1.0.0 would land below 1.0.0-rc.1.
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (auto o = compare_identifiers(a.pre_release, b.pre_release); o != 0) return o;
    return compare_identifiers(a.build, b.build);
}

}  // namespace pelmora::update
