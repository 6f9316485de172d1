// The trainer's answers to our target and grade writes. A trainer that cannot hold what we
// ask refuses every write of it; the rider hears of it once per kind, not once per write.
// Pure; one owner (a trainer's notification task).
#pragma once

#include "devices/central/central.hpp"

#include <optional>
#include <set>
#include <string>

namespace pelmora::devices {

class ControlRefusals {
  public:
    // The text to show for a control-point response: "Trainer refused the target ({})" for
    // the first refusal of a target or of a grade, nothing for anything else. A success of
    // that kind makes its next refusal news again. "Control Not Permitted" is not counted:
    // control is asked for again instead.
    std::optional<std::string> note(const central::Notification& notification);

  private:
    std::set<std::uint8_t> reported_ops_;
};

}  // namespace pelmora::devices
