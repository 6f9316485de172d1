/*
 * Walks the text once from front to back with a single position, p_, and hands each tag, comment
 * and run of text to a ZwoBuilder. run looks at the character after '<' to choose a parsing step,
 * and each step either moves p_ past what it read or fails. The first failure ends the walk with
 * nothing, and the half-filled builder goes with the reader, so a PlainReader serves one document.
 * The names of the open elements are kept here to match end tags and to tell when the root has
 * closed.
 */
#include "storage/zwo_plain_reader.hpp"

#include "storage/unicode_text.hpp"
#include "storage/zwo_builder.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::storage {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ':' is not accepted, so a prefixed name such as "a:b" stops after "a" and the tag is declined.
bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Only characters XML allows: no control characters but tab and line ends, no U+FFFE or
// U+FFFF. (UTF-8 validity is checked once for the whole document.)
bool plain_chars(std::string_view s) {
    std::size_t i = 0;
    const auto n = s.size();
    while (i < n) {
        // The skip handles the long runs of ordinary text; the checks below see just the bytes it
        // stops at.
        i = unicode::skip_printable_ascii(s, i);
        if (i >= n) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        // U+FFFE is EF BF BE and U+FFFF is EF BF BF; masking the lowest bit of the third byte
        // matches both.
        if (c == 0xEF && i + 2 < n && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
            return false;
        }
        // One byte at a time is enough: the continuation bytes of a longer character lie in 0x80
        // to 0xBF and match neither check.
        ++i;
    }
    return true;
}

class PlainReader {
  public:
    explicit PlainReader(std::string_view xml) : s_(xml) {}

    std::optional<ZwoDocument> run() {
        // Checked first, because the later steps cut the text at ASCII characters and compare
        // bytes without looking at UTF-8 again.
        if (unicode::invalid_utf8_at(s_) != std::string_view::npos) return std::nullopt;
        if (s_.starts_with("<?xml") && !declaration()) return std::nullopt;
        bool root_done = false;
        while (p_ < s_.size()) {
            if (s_[p_] != '<') {
                auto end = s_.find('<', p_);
                if (end == std::string_view::npos) end = s_.size();
                // A byte order mark also lands here: it is not white space, so outside the root it
                // makes the reader decline.
                if (!text(s_.substr(p_, end - p_))) return std::nullopt;
                p_ = end;
                continue;
            }
            // A '<' at the very end gives '\0', which matches no branch and declines.
            const char next = p_ + 1 < s_.size() ? s_[p_ + 1] : '\0';
            bool ok = false;
            if (next == '!') {
                ok = comment();
            } else if (next == '/') {
                ok = end_tag();
                // The root is done once no element is open. After that a second start tag is
                // declined, while comments and white space may still follow.
                root_done = open_.empty();
            } else if (is_name_start(next) && !root_done) {
                ok = start_tag();
                root_done = open_.empty();
            }
            if (!ok) return std::nullopt;
        }
        // Reached with elements still open, or with no element at all.
        if (!root_done) return std::nullopt;
        return builder_.take();
    }

  private:
    // Returns how many characters were skipped, for callers where XML demands white space.
    std::size_t skip_space() {
        const auto from = p_;
        while (p_ < s_.size() && is_space(s_[p_])) ++p_;
        return p_ - from;
    }

    std::string_view name() {
        const auto from = p_;
        if (p_ >= s_.size() || !is_name_start(s_[p_])) return {};
        while (p_ < s_.size() && is_name_char(s_[p_])) ++p_;
        return s_.substr(from, p_ - from);
    }

    // Moves p_ only on a match, so callers can try one word after another from the same place.
    bool literal(std::string_view word) {
        if (!s_.substr(p_).starts_with(word)) return false;
        p_ += word.size();
        return true;
    }

    // S? '=' S? and a quoted value without markup or references.
    std::optional<std::string_view> assigned_value() {
        skip_space();
        if (!literal("=")) return std::nullopt;
        skip_space();
        if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return std::nullopt;
        const char quote = s_[p_++];
        // Only the same kind of quote closes the value; the other kind may stand inside it.
        const auto end = s_.find(quote, p_);
        if (end == std::string_view::npos) return std::nullopt;
        const auto value = s_.substr(p_, end - p_);
        // XML reads line ends and tabs in a value as spaces: such values are left to expat,
        // so a text event's message reads the same from either reader.
        for (char c : value) {
            if (c == '<' || c == '&' || c == '\n' || c == '\r' || c == '\t') return std::nullopt;
        }
        if (!plain_chars(value)) return std::nullopt;
        p_ = end + 1;
        return value;
    }

    // <?xml version="1.0" [encoding="UTF-8"] [standalone="yes|no"]?> and nothing fancier.
    bool declaration() {
        p_ = 5;
        if (skip_space() == 0 || !literal("version")) return false;
        // A missing value compares unequal too, so this also covers a failed assigned_value.
        if (assigned_value() != "1.0") return false;
        bool encoding = false, standalone = false;
        for (;;) {
            const auto spaced = skip_space();
            // Tried before the white space check, since the space in front of "?>" is optional.
            if (literal("?>")) return true;
            if (spaced == 0) return false;
            // XML fixes the order: encoding at most once and before standalone.
            if (!encoding && !standalone && literal("encoding")) {
                const auto value = assigned_value();
                if (value != "UTF-8" && value != "utf-8") return false;
                encoding = true;
            } else if (!standalone && literal("standalone")) {
                const auto value = assigned_value();
                if (value != "yes" && value != "no") return false;
                standalone = true;
            } else {
                return false;
            }
        }
    }

    bool comment() {
        if (!literal("<!--")) return false;  // a doctype or CDATA: not plain
        const auto end = s_.find("--", p_);
        // XML forbids "--" inside a comment, so the first one found must belong to "-->"; "<!-- a
        // -- b -->" is declined.
        if (end == std::string_view::npos || end + 2 >= s_.size() || s_[end + 2] != '>') {
            return false;
        }
        if (!plain_chars(s_.substr(p_, end - p_))) return false;
        p_ = end + 3;
        builder_.markup();
        return true;
    }

    bool start_tag() {
        ++p_;  // '<'
        const auto element = name();
        // A fixed array spares an allocation per tag; a seventeenth attribute makes the reader
        // decline.
        std::array<std::pair<std::string_view, std::string_view>, 16> attributes;
        std::size_t count = 0;
        bool empty = false;
        for (;;) {
            const auto spaced = skip_space();
            if (literal(">")) break;
            if (literal("/>")) {
                empty = true;
                break;
            }
            // Attributes need white space between them: a="1"b="2" is declined.
            if (spaced == 0 || count == attributes.size()) return false;
            const auto attribute = name();
            if (attribute.empty()) return false;
            for (std::size_t k = 0; k < count; ++k) {
                if (attributes[k].first == attribute) return false;  // duplicate
            }
            const auto value = assigned_value();
            if (!value) return false;
            attributes[count++] = {attribute, *value};
        }
        // Called only after the whole tag has passed. One visitor serves as both raw and decoded
        // values, because assigned_value let through none that would differ.
        builder_.start(element, empty, [&](auto&& visit) {
            for (std::size_t k = 0; k < count; ++k)
                visit(attributes[k].first, attributes[k].second);
        });
        if (empty) {
            // The builder expects an end for every start, also for an empty-element tag, which
            // never enters open_.
            builder_.end(element);
        } else {
            open_.push_back(element);
        }
        return true;
    }

    bool end_tag() {
        p_ += 2;  // "</"
        const auto element = name();
        skip_space();
        // "</a >" is accepted, but "</ a>" yields an empty name and so never matches.
        if (open_.empty() || element != open_.back() || !literal(">")) return false;
        open_.pop_back();
        builder_.end(element);
        return true;
    }

    // Character data: white space only outside the root; inside, the five predefined
    // entities, and line ends read as XML reads them ("\r\n" and "\r" become "\n").
    bool text(std::string_view run) {
        if (open_.empty()) {
            for (char c : run) {
                if (!is_space(c)) return false;
            }
            return true;
        }
        const bool keep = builder_.wants_text();
        // Mostly the indentation between elements.
        if (!keep && std::all_of(run.begin(), run.end(),
                                 [](char c) { return c == ' ' || c == '\t' || c == '\n'; })) {
            return true;
        }
        // XML does not allow "]]>" in character data. Text that is not kept is checked as well, so
        // a faulty file is still declined.
        if (run.find("]]>") != std::string_view::npos || !plain_chars(run)) return false;
        decoded_.clear();
        for (std::size_t i = 0; i < run.size(); ++i) {
            const char c = run[i];
            if (c == '&') {
                static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
                    {{"&lt;", '<'},
                     {"&gt;", '>'},
                     {"&amp;", '&'},
                     {"&quot;", '"'},
                     {"&apos;", '\''}}};
                bool known = false;
                for (const auto& [entity, replacement] : kEntities) {
                    if (run.substr(i).starts_with(entity)) {
                        if (keep) decoded_ += replacement;
                        // Skips the whole entity, so its replacement is not read again: "&amp;lt;"
                        // becomes "&lt;" and not '<'.
                        i += entity.size() - 1;
                        known = true;
                        break;
                    }
                }
                // Character references such as "&#10;" and entities a file defines itself end
                // here.
                if (!known) return false;
            } else if (c == '\r') {
                if (keep) decoded_ += '\n';
                // The pair counts as one line end: "a\r\nb\rc" becomes "a\nb\nc".
                if (i + 1 < run.size() && run[i + 1] == '\n') ++i;
            } else if (keep) {
                decoded_ += c;
            }
        }
        if (keep) builder_.text(decoded_);
        return true;
    }

    std::string_view s_;
    std::size_t p_ = 0;
    ZwoBuilder builder_;
    // Views into s_, so the text passed in must outlive the reader.
    std::vector<std::string_view> open_;
    // A member so that its storage is reused from one run of text to the next.
    std::string decoded_;
};

}  // namespace

std::optional<ZwoDocument> read_plain_zwo(std::string_view xml) {
    return PlainReader(xml).run();
}

}  // namespace pelmora::storage
