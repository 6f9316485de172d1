// The application's way into Apple Health: whether it can be used here, asking for access and
// reading the rider's profile. Every call asks for availability again (the signing tool, then
// the bridge) and blocks until Health answers. Main thread.
#pragma once

#include "core/result.hpp"
#include "health/profile_document.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pelmora::health {

class HealthKit {
  public:
    // The signing tool is looked up in `search_path` (PATH's form).
    explicit HealthKit(std::string search_path) : search_path_(std::move(search_path)) {}

    // True only for an executable signed with the HealthKit entitlement on a machine where
    // Health data exists. Starts a process when the signing tool exists; never true on Linux,
    // where it does not.
    bool is_available() const;
    // Nothing when access was granted, else the message to show.
    std::optional<std::string> request_authorization() const;
    core::Result<HealthProfile> read_profile() const;

  private:
    std::string search_path_;
};

// The bridge's last error, when it has a readable one.
std::optional<std::string> last_error();

// The standard output of `program args…`, or nothing when it cannot be started or exits
// with a failure. `program` is looked up in `search_path` (PATH's form); arguments are
// passed as they are, never through a shell.
std::optional<std::string> run_and_capture(const std::string& program,
                                           const std::vector<std::string>& args,
                                           const std::string& search_path);

}  // namespace pelmora::health
