/*
 * Looks the wait up in a fixed table whose last entry serves all later attempts.
 */
#include "devices/reconnect_schedule.hpp"

#include <array>

namespace pelmora::devices {

std::chrono::milliseconds reconnect_delay(std::size_t attempt) {
    using std::chrono::seconds;
    static constexpr std::array<seconds, 5> kDelays = {seconds(0), seconds(1), seconds(2),
                                                       seconds(5), seconds(10)};
    // Attempt 3 waits 5000 ms; attempts 4 and 40 both wait 10000 ms.
    return attempt < kDelays.size() ? kDelays[attempt] : kDelays.back();
}

}  // namespace pelmora::devices
