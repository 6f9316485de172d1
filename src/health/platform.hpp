// Whether this build may use Apple Health. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmora::health {

struct HealthKit {
    // True only for an executable signed with the HealthKit entitlement on a machine where
    // Health data exists. Checked on every call; never true on Linux, where the signing
    // tool does not exist.
    static bool is_available();
    // Asks the rider for Health access; the error text when it cannot be had.
    static std::optional<std::string> request_authorization();
};

// The standard output of `program args…`, or nothing when it cannot be started or exits
// with a failure. `program` is looked up on PATH; arguments are passed as they are, never
// through a shell.
std::optional<std::string> run_and_capture(const std::string& program,
                                           const std::vector<std::string>& args);

}  // namespace pelmora::health
