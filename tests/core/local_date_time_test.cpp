#include "core/local_date_time.hpp"
#include "support/scoped_tz.hpp"

#include <gtest/gtest.h>

namespace pelmora::core {
namespace {

using namespace std::chrono;

using testing::ScopedTz;

TEST(LocalYear, FollowsTheLocalCalendar) {
    const ScopedTz tz("UTC-3");
    // 22:30 UTC on New Year's Eve is already the next year three hours east.
    EXPECT_EQ(local_year_at(sys_days{2024y / 12 / 31} + 22h + 30min), 2025);
    EXPECT_EQ(civil(to_local(SysNanos{sys_days{2024y / 12 / 31} + 22h + 30min})),
              (CivilDateTime{2025, 1, 1, 1, 30, 0, 0}));
}

}  // namespace
}  // namespace pelmora::core
