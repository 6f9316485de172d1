/*
 * Keeps one logger per target in a registry guarded by a mutex. A logger asked for before
 * `install` starts with a null sink; `install` swaps in the real one, so pointers handed out
 * earlier begin to write without being fetched again. The level is worked out from the target
 * once, when the logger is created.
 */
#include "app/logging.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <map>
#include <mutex>
#include <optional>

namespace pelmora::logging {
namespace {

struct Registry {
    std::mutex mutex;
    spdlog::sink_ptr sink;  // null until installed
    // The transparent comparator lets `find` take a string_view without building a string.
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
    static Registry r;
    return r;
}

// A target matches a filter entry when it equals it or continues it with "::".
bool within(std::string_view target, std::string_view prefix) {
    if (!target.starts_with(prefix)) return false;
    // "pelmora::storage" is within "pelmora"; "pelmorax" is not, since "x" follows the prefix.
    return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

}  // namespace

spdlog::level::level_enum level_for_target(std::string_view target) {
    // Tested first: the central target also lies within "pelmora" and would otherwise pass from
    // info.
    if (within(target, kCentralTarget)) return spdlog::level::warn;
    if (within(target, "pelmora")) return spdlog::level::info;
    return spdlog::level::off;
}

std::optional<std::string> install(spdlog::sink_ptr sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.sink) return std::string("Unable to install global subscriber");
    r.sink = sink ? std::move(sink) : std::make_shared<spdlog::sinks::stdout_sink_mt>();
    r.sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%Y-%m-%dT%H:%M:%S.%fZ %5l %n: %v", spdlog::pattern_time_type::utc));
    for (auto& [name, log] : r.loggers) {
        log->sinks().assign(1, r.sink);
    }
    return std::nullopt;
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.loggers.find(target); it != r.loggers.end()) return it->second;
    spdlog::sink_ptr sink = r.sink ? r.sink : std::make_shared<spdlog::sinks::null_sink_mt>();
    auto log = std::make_shared<spdlog::logger>(std::string(target), sink);
    log->set_level(level_for_target(target));
    // Every message that passes the level is flushed at once.
    log->flush_on(spdlog::level::trace);
    r.loggers.emplace(std::string(target), log);
    return log;
}

}  // namespace pelmora::logging
