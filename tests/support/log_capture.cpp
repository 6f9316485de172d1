#include "support/log_capture.hpp"

#include "app/logging.hpp"

#include <spdlog/sinks/base_sink.h>

#include <mutex>

namespace pelmora::testing {
namespace {

std::mutex g_mutex;
std::vector<LogLine> g_lines;

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::lock_guard lock(g_mutex);
        g_lines.push_back({msg.level, std::string(msg.logger_name.data(), msg.logger_name.size()),
                           std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
};

}  // namespace

void install_log_capture() { (void)logging::install(std::make_shared<CaptureSink>()); }

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    start_ = g_lines.size();
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(g_mutex);
    return {g_lines.begin() + static_cast<std::ptrdiff_t>(start_), g_lines.end()};
}

bool LogCapture::has(spdlog::level::level_enum level, std::string_view target,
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
