/*
 * Builds the ramp test as a list of timed segments and, separately, computes from the elapsed
 * seconds alone which step is running. The two share only the header's constants, so both follow
 * when a constant changes.
 */
#include "core/ramp_test.hpp"

#include <algorithm>

namespace pelmora::core {

Workout ramp_test_workout() {
    Workout w;
    w.name = kRampTestName;
    w.author = "Torvel";
    w.category = "Test";
    w.description =
        "Five easy minutes at 100 W, then 20 W more every minute: ride until you can't hold it. "
        "Your FTP is three quarters of your best minute.";
    WorkoutSegment warmup{"Warmup", 0, kRampWarmupSecs, kRampStartW, kRampStartW};
    warmup.absolute_watts = true;
    w.segments.push_back(warmup);
    std::uint32_t at = kRampWarmupSecs;
    // Starts one step above the warm-up, so n runs from 1 at 120 W to 95 at 2000 W and the workout
    // lasts 300 + 95 * 60 = 6000 seconds.
    for (std::uint16_t watts = kRampStartW + kRampStepW; watts <= kRampTopW; watts += kRampStepW) {
        const auto n = (watts - kRampStartW) / kRampStepW;
        WorkoutSegment step{"Step " + std::to_string(n), at, kRampStepSecs,
                            static_cast<float>(watts), static_cast<float>(watts)};
        step.absolute_watts = true;
        w.segments.push_back(std::move(step));
        at += kRampStepSecs;
    }
    w.total_secs = at;
    w.until_failure = true;
    return w;
}

// At second 425 the rider is 125 s past the warm-up: step 125 / 60 + 1 = 3, 160 W, next 180 W in
// 60 - 5 = 55 s. Past the last step the number keeps rising while the watts stay at 2000.
RampStep ramp_step_at(std::uint32_t elapsed_secs) {
    RampStep s;
    if (elapsed_secs >= kRampWarmupSecs) {
        s.number = (elapsed_secs - kRampWarmupSecs) / kRampStepSecs + 1;
    }
    const auto watts = [](std::uint32_t step) {
        return static_cast<std::uint16_t>(
            std::min<std::uint32_t>(kRampTopW, kRampStartW + kRampStepW * step));
    };
    s.watts = watts(s.number);
    s.next_watts = watts(s.number + 1);
    s.secs_to_next = elapsed_secs < kRampWarmupSecs
                         ? kRampWarmupSecs - elapsed_secs
                         : kRampStepSecs - (elapsed_secs - kRampWarmupSecs) % kRampStepSecs;
    return s;
}

// With a current FTP of 200 the line is at 170 W, so 169 is much lower and 171 is not. A current
// FTP of 0 gives false.
bool ramp_ftp_much_lower(std::uint16_t tested_ftp, std::uint16_t current_ftp) {
    return static_cast<float>(tested_ftp) < kRampMuchLowerShare * static_cast<float>(current_ftp);
}

}  // namespace pelmora::core
