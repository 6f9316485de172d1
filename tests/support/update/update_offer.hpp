// The offer the update check makes for a release published with the tests' download link.
#pragma once

#include "update/manifest/update_result.hpp"

#include <optional>
#include <string>
#include <utility>

namespace pelmora::testing {

inline update::UpdateOffer offer(std::string version, bool required, update::UpdateReason reason,
                                 std::optional<std::string> notes = std::nullopt) {
    return {std::move(version), "https://example.test/dl", std::move(notes), required, reason};
}

}  // namespace pelmora::testing
