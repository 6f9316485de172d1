// A ride's whole way to Strava: fresh tokens, the upload, then the processing status polled
// (from one second, backing off, for up to 2 minutes) until Strava names the activity or an
// error. A 401 refreshes the tokens once; a 429 waits for the next 15-minute window. Blocks:
// a background thread only.
#pragma once

#include "strava/strava_api.hpp"

#include <functional>

namespace pelmora::strava {

inline constexpr std::chrono::seconds kPollingLimit{120};
// Tokens this close to their end are refreshed before an upload.
inline constexpr std::chrono::seconds kRefreshMargin{3600};

// The clock and the wait between polls, injected so that tests need not wait.
struct Pacing {
    std::function<TimePoint()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};
Pacing real_pacing();

struct Sent {
    std::optional<std::string> activity_id;
    bool operator==(const Sent&) const = default;
};

struct SendOutcome {
    Result<Sent> result;
    // The tokens after a refresh, to keep in place of the old ones.
    std::optional<Tokens> refreshed;
};

// A failure of kind Unauthorized means that a refresh did not help: the rider must connect
// again ("Reconnect Strava").
SendOutcome send_ride(const StravaSource& source, const StravaApp& app, const Tokens& tokens,
                      const RideToSend& ride, const Pacing& pacing);

}  // namespace pelmora::strava
