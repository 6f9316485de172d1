/*
 * Routes log records by target name to one process-wide sink, over spdlog. install sets that sink
 * once, either the caller's callback or standard output; until then write drops its records. Each
 * target gets its own spdlog logger, made at its first record and kept in the registry. write does
 * not filter, so the level check through enabled has to come before it, and substitute fills
 * message patterns.
 */
#include "core/logging.hpp"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <map>
#include <memory>
#include <mutex>

namespace pelmora::logging {
namespace {

spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
        case Level::trace:
            return spdlog::level::trace;
        case Level::debug:
            return spdlog::level::debug;
        case Level::info:
            return spdlog::level::info;
        case Level::warn:
            return spdlog::level::warn;
        case Level::error:
            return spdlog::level::err;
        case Level::off:
            break;
    }
    return spdlog::level::off;
}

Level from_spdlog(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
            return Level::trace;
        case spdlog::level::debug:
            return Level::debug;
        case spdlog::level::info:
            return Level::info;
        case spdlog::level::warn:
            return Level::warn;
        case spdlog::level::err:
        // Level has no critical, so both spdlog levels arrive as error.
        case spdlog::level::critical:
            return Level::error;
        default:
            break;
    }
    return Level::off;
}

// Hands records to a sink of the caller's (the tests' capture).
class CallbackSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    explicit CallbackSink(Sink sink) : sink_(std::move(sink)) {}

  protected:
    // base_sink holds its mutex during this call, so callbacks run one at a time, and a callback
    // that logs to this sink again would deadlock. The string views point into spdlog's message
    // and hold only until the call returns.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        sink_(Record{from_spdlog(msg.level),
                     std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                     std::string_view(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

  private:
    Sink sink_;
};

// The mutex guards both the sink and the map. std::less<> lets the map be searched by string_view
// without building a string.
struct Registry {
    std::mutex mutex;
    spdlog::sink_ptr sink;  // null until installed
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
    // Built on first use, so logging from another static object's constructor finds it ready.
    static Registry r;
    return r;
}

// A target matches a filter entry when it equals it or continues it with "::".
bool within(std::string_view target, std::string_view prefix) {
    if (!target.starts_with(prefix)) return false;
    // The "::" test keeps names that merely share letters apart: "pelmora::core" is within
    // "pelmora", "pelmorax" is not.
    return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

}  // namespace

Level level_for_target(std::string_view target) {
    // Tested first, so a target that matches both entries gets the stricter level.
    if (within(target, kCentralTarget)) return Level::warn;
    if (within(target, "pelmora")) return Level::info;
    return Level::off;
}

bool enabled(Level level, std::string_view target) {
    const Level lowest = level_for_target(target);
    // The comparison relies on Level's values rising with severity; off is excluded on both sides
    // because it is a setting, not a severity.
    return level != Level::off && lowest != Level::off && level >= lowest;
}

std::optional<std::string> install(Sink sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A returned text means failure and leaves the first sink in place; nullopt means success.
    if (r.sink) return std::string("Unable to install global subscriber");
    if (sink) {
        r.sink = std::make_shared<CallbackSink>(std::move(sink));
    } else {
        r.sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
        r.sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%Y-%m-%dT%H:%M:%S.%fZ %5l %n: %v", spdlog::pattern_time_type::utc));
    }
    return std::nullopt;
}

void write(Level level, std::string_view target, std::string_view message) {
    auto& r = registry();
    std::shared_ptr<spdlog::logger> log;
    {
        std::lock_guard lock(r.mutex);
        if (!r.sink) return;
        auto it = r.loggers.find(target);
        if (it == r.loggers.end()) {
            // A logger keeps the sink it was made with, which stays right because install never
            // replaces one.
            auto made = std::make_shared<spdlog::logger>(std::string(target), r.sink);
            made->set_level(spdlog::level::trace);  // filtered by `enabled` already
            // Flushing at the lowest level pushes out every record at once.
            made->flush_on(spdlog::level::trace);
            it = r.loggers.emplace(std::string(target), std::move(made)).first;
        }
        log = it->second;
    }
    // Logging happens after the registry lock is released, so a slow sink does not hold up install
    // or the logger lookup; the shared_ptr copy keeps the logger alive.
    log->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

namespace detail {

// Copies the pattern and calls field with 0, 1, 2 and so on at each placeholder. Doubled braces
// are taken first, from the left: "{{{}}}" writes a brace, field 0 and a closing brace.
void substitute(std::string& out, std::string_view pattern,
                const std::function<void(std::string&, std::size_t)>& field) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const bool doubled = i + 1 < pattern.size() && pattern[i + 1] == c;
        if ((c == '{' || c == '}') && doubled) {
            out += c;
            ++i;
        } else if (c == '{') {
            // Only bare "{}" fields are counted at compile time; anything up to the brace
            // closes the field.
            const auto close = pattern.find('}', i);
            field(out, next++);
            // The field is written before this test, so an opening brace with no partner still
            // gets its value, and the rest of the pattern is dropped.
            if (close == std::string_view::npos) break;
            i = close;
        } else {
            out += c;
        }
    }
}

}  // namespace detail
}  // namespace pelmora::logging
