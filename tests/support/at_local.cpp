/*
 * Turns a clock reading into UTC by subtracting the offset: 09:00 at +2 h is stored as 07:00.
 */
#include "support/at_local.hpp"

namespace pelmora::testing {

core::LocalDateTime at_local(std::chrono::sys_days day, std::chrono::nanoseconds time_of_day,
                             std::chrono::seconds offset) {
    return {core::SysNanos{day} + time_of_day - offset, static_cast<std::int32_t>(offset.count())};
}

}  // namespace pelmora::testing
