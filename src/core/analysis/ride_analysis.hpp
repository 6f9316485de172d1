// What is kept of one stored ride for the history's figures: its metrics and power curve, the
// FTP they were worked out with, and the ride file they came from. Plain value; any thread.
#pragma once

#include "core/analysis/power_curve.hpp"
#include "core/analysis/ride_metrics.hpp"
#include "core/analysis/w_prime_balance.hpp"
#include "core/ride_track.hpp"
#include "core/route/ghost.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmora::core {

// Riding seconds in a row over which the trainer was asked to hold the same watts.
struct TargetRun {
    std::uint32_t start_secs = 0;  // riding time
    std::uint32_t secs = 0;
    std::uint16_t watts = 0;

    bool operator==(const TargetRun&) const = default;
};

// The track's targets as runs; seconds without a target are in none.
std::vector<TargetRun> target_runs_of(const RideTrack& track);

// The ride's W′ balance at the CP and W′ it was worked out with.
struct RideWPrime {
    CpValues critical_power;
    WPrimeSummary summary;

    bool operator==(const RideWPrime&) const = default;
};

struct RideAnalysis {
    std::string ride_id;
    std::string file;  // the ride file's name in the rides folder
    std::uint16_t ftp = 0;
    RideMetrics metrics;
    std::vector<CurvePoint> power_curve;
    // What the trainer was asked to hold; known for rides analysed when they were stored (a
    // ride file does not carry it).
    std::vector<TargetRun> target;
    // None for rides analysed before the W′ balance was kept, or without a CP and W′.
    std::optional<RideWPrime> w_prime;
    // A ride that went the whole of a route (its first lap): the route and its 100-m splits,
    // to race it again. None for other rides, and for those rebuilt from a ride file, which
    // does not name the route.
    std::optional<RouteGhost> route;
};

// The analysis of a ride's riding seconds at this FTP and maximum heart rate, and its W′
// balance at this CP and W′ with the ride's pauses as rests.
RideAnalysis analyse_ride(std::string ride_id, std::string file,
                          std::span<const SecondSample> seconds, std::uint16_t ftp,
                          std::uint16_t max_hr_bpm,
                          std::optional<CpValues> critical_power = std::nullopt,
                          std::span<const WPrimeRest> rests = {});

// The rider's CP and W′ as the model works with them.
CriticalPower critical_power_of(CpValues values);

// A track's pauses as rests between its riding seconds.
std::vector<WPrimeRest> w_prime_rests_of(const RideTrack& track);

// A track's riding seconds: one per sample, 0 W and no heart rate where none was recorded.
std::vector<SecondSample> riding_seconds_of(const RideTrack& track);

}  // namespace pelmora::core
