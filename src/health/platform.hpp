// Whether this build may use Apple Health. Any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmora::health {

struct HealthKit {
    // True only for an executable signed with the HealthKit entitlement on a machine where
    // Health data exists; the signing tool is looked up in `search_path` (PATH's form). It
    // starts a process: ask once. Never true on Linux, where the signing tool does not exist.
    static bool is_available(const std::string& search_path);
    // Asks the rider for Health access; the error text when it cannot be had.
    static std::optional<std::string> request_authorization();
};

// The standard output of `program args…`, or nothing when it cannot be started or exits
// with a failure. `program` is looked up in `search_path` (PATH's form); arguments are
// passed as they are, never through a shell.
std::optional<std::string> run_and_capture(const std::string& program,
                                           const std::vector<std::string>& args,
                                           const std::string& search_path);

}  // namespace pelmora::health
