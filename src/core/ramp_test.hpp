// The ramp test: 5 minutes at 100 W, then 20 W more every minute until the rider cannot hold
// it. Its FTP is three quarters of the best minute. Pure; any thread.
#pragma once

#include "core/workout.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::core {

inline constexpr std::uint32_t kRampWarmupSecs = 300;
inline constexpr std::uint16_t kRampStartW = 100;
inline constexpr std::uint16_t kRampStepW = 20;
inline constexpr std::uint32_t kRampStepSecs = 60;
inline constexpr std::uint16_t kRampTopW = 2000;
inline constexpr const char* kRampTestName = "Ramp Test";
// A result this far below the rider's FTP is more likely a test gone wrong than lost form.
inline constexpr float kRampMuchLowerShare = 0.85f;

// The built-in "Ramp Test" of the workout picker: its steps in absolute watts, up to 2000 W.
Workout ramp_test_workout();

// Where the rider is in a ramp test at a riding second: the step (0 for the warm-up), its
// watts and the next step's.
struct RampStep {
    std::uint32_t number = 0;
    std::uint16_t watts = 0;
    std::uint16_t next_watts = 0;
    std::uint32_t secs_to_next = 0;  // until the next step begins
};
RampStep ramp_step_at(std::uint32_t elapsed_secs);

// True when a ramp test's FTP is more than 15 % below the rider's.
bool ramp_ftp_much_lower(std::uint16_t tested_ftp, std::uint16_t current_ftp);

}  // namespace pelmora::core
