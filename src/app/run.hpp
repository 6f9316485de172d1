// Process start: logging, the device channels and thread, then the window.
#pragma once

#include <optional>
#include <string>

namespace pelmora::app {

// Returns when the window has closed: nothing, or the error text that ends the process.
std::optional<std::string> run();

}  // namespace pelmora::app
