// The process's logging facility: one line per message on standard output, with the level
// and the message's target (the module path, e.g. "pelmora::storage::config").
//
// The per-target filter lets "pelmora" through from info, the Bluetooth central layer only
// from warn, and nothing else. Any thread may log.
#pragma once

#include <spdlog/common.h>
#include <spdlog/logger.h>

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::logging {

// The Bluetooth central layer's own target: quieter than the rest of the program.
inline constexpr std::string_view kCentralTarget = "pelmora::devices::central";

// The lowest level let through for a target (spdlog::level::off when none).
spdlog::level::level_enum level_for_target(std::string_view target);

// Installs the facility writing to `sink` (standard output when null). Returns the error
// text "Unable to install global subscriber" when one is installed already.
std::optional<std::string> install(spdlog::sink_ptr sink = nullptr);

// The logger for one target; messages before `install` are dropped.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    logger(target)->info(f, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    logger(target)->warn(f, std::forward<Args>(args)...);
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    logger(target)->error(f, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    logger(target)->debug(f, std::forward<Args>(args)...);
}

}  // namespace pelmora::logging
