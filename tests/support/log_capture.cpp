/*
 * Gathers log records into one process-wide list under a mutex. A LogCapture stores no lines, only
 * the list's length when it was made, and reads from there on; the list must therefore never be
 * cleared or shortened while one exists.
 */
#include "support/log_capture.hpp"

#include "core/logging.hpp"

#include <mutex>

namespace pelmora::testing {
namespace {

std::mutex g_mutex;
std::vector<LogLine> g_lines;

}  // namespace

void install_log_capture() {
    (void)logging::install([](const logging::Record& r) {
        std::lock_guard lock(g_mutex);
        // Target and message are copied into strings of their own, so a stored line does not
        // depend on the record.
        g_lines.push_back({r.level, std::string(r.target), std::string(r.message)});
    });
}

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    start_ = g_lines.size();
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(g_mutex);
    // Returns a copy made under the lock, so has and contains search it without holding the mutex.
    return {g_lines.begin() + static_cast<std::ptrdiff_t>(start_), g_lines.end()};
}

bool LogCapture::has(logging::Level level, std::string_view target,
                     std::string_view message) const {
    for (const auto& line : lines()) {
        if (line.level == level && line.target == target && line.message == message) return true;
    }
    return false;
}

bool LogCapture::contains(std::string_view text) const {
    for (const auto& line : lines()) {
        if (line.message.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace pelmora::testing
