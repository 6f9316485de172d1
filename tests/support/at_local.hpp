// Moments written the way a rider's clock shows them: a date, a time of day and the place's
// UTC offset.
#pragma once

#include "core/local_date_time.hpp"

#include <chrono>

namespace pelmora::testing {

// The moment a clock `offset` east of UTC showed `time_of_day` on `day`, with that offset.
core::LocalDateTime at_local(std::chrono::sys_days day, std::chrono::nanoseconds time_of_day,
                             std::chrono::seconds offset);

}  // namespace pelmora::testing
