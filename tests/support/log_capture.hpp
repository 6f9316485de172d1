// Captures what the program logs during a test. The test main installs the capturing sink
// once; a LogCapture sees the lines logged during its lifetime.
#pragma once

#include "core/logging.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::testing {

struct LogLine {
    logging::Level level;
    std::string target;
    std::string message;
};

void install_log_capture();

class LogCapture {
  public:
    LogCapture();
    std::vector<LogLine> lines() const;
    // True when a line with this level and target carries exactly this message.
    bool has(logging::Level level, std::string_view target, std::string_view message) const;
    // True when some captured message contains the text.
    bool contains(std::string_view text) const;

  private:
    std::size_t start_;
};

}  // namespace pelmora::testing
