// The process's logging facility: one line per message on standard output, with the time,
// the level and the message's target (the module path, e.g. "pelmora::storage::config").
//
// The per-target filter lets "pelmora" through from info, the Bluetooth central layer only
// from warn, and nothing else. Messages are formatted only when their target lets them
// through. Any thread may log.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace pelmora::logging {

enum class Level { trace, debug, info, warn, error, off };

// The Bluetooth central layer's own target: quieter than the rest of the program.
inline constexpr std::string_view kCentralTarget = "pelmora::devices::central";

// The lowest level let through for a target (Level::off when none).
Level level_for_target(std::string_view target);

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
};
// Where records go once they pass the filter; called under the facility's lock.
using Sink = std::function<void(const Record&)>;

// Installs the facility writing to `sink` (standard output when empty). Returns the error
// text "Unable to install global subscriber" when one is installed already.
std::optional<std::string> install(Sink sink = {});

// Whether a message of this level and target would be written.
bool enabled(Level level, std::string_view target);
// Writes one message that passed `enabled`; dropped before `install`.
void write(Level level, std::string_view target, std::string_view message);

namespace detail {

// The number of "{}" fields in a pattern; "{{" and "}}" stand for braces.
consteval std::size_t count_fields(std::string_view pattern) {
    std::size_t fields = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            ++i;
        } else if (pattern[i] == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            ++i;
        } else if (pattern[i] == '{') {
            ++fields;
        }
    }
    return fields;
}

// One argument as text: strings as they are, numbers in their shortest exact form.
inline void append(std::string& out, std::string_view value) {
    out += value;
}
inline void append(std::string& out, const char* value) {
    out += value;
}
inline void append(std::string& out, const std::string& value) {
    out += value;
}
inline void append(std::string& out, bool value) {
    out += value ? "true" : "false";
}
inline void append(std::string& out, char value) {
    out += value;
}
template <class T>
requires(std::is_arithmetic_v<T> && !std::same_as<T, bool> &&
         !std::same_as<T, char>) void append(std::string& out, T value) {
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// Replaces each "{}" of `pattern` with the next argument.
void substitute(std::string& out, std::string_view pattern,
                const std::function<void(std::string&, std::size_t)>& field);

template <class... Args>
std::string format(std::string_view pattern, const Args&... args) {
    std::string out;
    if constexpr (sizeof...(Args) == 0) {
        substitute(out, pattern, [](std::string&, std::size_t) {});
    } else {
        substitute(out, pattern, [&](std::string& text, std::size_t index) {
            std::size_t i = 0;
            ((i++ == index ? append(text, args) : void()), ...);
        });
    }
    return out;
}

}  // namespace detail

// A message pattern whose "{}" fields are counted against the arguments at compile time.
template <class... Args>
class Pattern {
  public:
    template <class S>
    requires std::convertible_to<const S&, std::string_view>
    consteval Pattern(const S& text) : text_(text) {
        if (detail::count_fields(text_) != sizeof...(Args)) {
            throw "log pattern and arguments differ in number";
        }
    }
    std::string_view text() const { return text_; }

  private:
    std::string_view text_;
};

template <class... Args>
void log(Level level, std::string_view target, Pattern<std::type_identity_t<Args>...> pattern,
         const Args&... args) {
    if (!enabled(level, target)) return;
    write(level, target, detail::format(pattern.text(), args...));
}

template <class... Args>
void debug(std::string_view target, Pattern<std::type_identity_t<Args>...> pattern,
           const Args&... args) {
    log<Args...>(Level::debug, target, pattern, args...);
}
template <class... Args>
void info(std::string_view target, Pattern<std::type_identity_t<Args>...> pattern,
          const Args&... args) {
    log<Args...>(Level::info, target, pattern, args...);
}
template <class... Args>
void warn(std::string_view target, Pattern<std::type_identity_t<Args>...> pattern,
          const Args&... args) {
    log<Args...>(Level::warn, target, pattern, args...);
}
template <class... Args>
void error(std::string_view target, Pattern<std::type_identity_t<Args>...> pattern,
           const Args&... args) {
    log<Args...>(Level::error, target, pattern, args...);
}

}  // namespace pelmora::logging
