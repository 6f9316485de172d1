// The ghost of an earlier ride of the same route: its riding time at every 100 m, and the gap
// to it at the rider's distance now ("12 s ahead" / "8 s behind"). Pure; any thread.
#pragma once

#include "core/ride_track.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmora::core {

inline constexpr double kGhostStepM = 100.0;
// A route is at most 1000 km long: no ride of one has more splits than this.
inline constexpr std::size_t kMaxGhostSplits = 10000;

// What is kept of a ride of a route to race it again: the route's profile digest and the
// ride's first lap of it, in riding seconds at 100 m, 200 m, …
struct RouteGhost {
    std::string digest;
    std::vector<float> splits;

    bool operator==(const RouteGhost&) const = default;
};

// Riding seconds at 100 m, 200 m, … as far as the ride went, between its per-second samples
// (the ride starts at 0 s and 0 m).
std::vector<float> ghost_splits(std::span<const RideSample> samples);

// The ghost's riding time at a distance, none beyond its last split.
std::optional<double> ghost_secs_at(std::span<const float> splits, double distance_m);

// Where the ghost was after `riding_secs`, between its splits; none once it is past its last.
std::optional<double> ghost_distance_at(std::span<const float> splits, double riding_secs);

// Splits that could be a ride's: finite, from 0 on, never going back in time, at most
// `kMaxGhostSplits` of them.
bool plausible_splits(std::span<const float> splits);

// Seconds the rider is ahead of the ghost (negative: behind) at `distance_m` after
// `riding_secs`; none where the ghost never rode.
std::optional<double> ghost_gap_secs(std::span<const float> splits, double distance_m,
                                     double riding_secs);

// "12 s ahead" / "8 s behind".
std::string ghost_gap_text(double gap_secs);

// Of several earlier rides' splits, the fastest over the distance they all share with
// `distance_m` (the one that reached the farthest split the soonest); none when none did.
std::optional<std::size_t> fastest_ghost(std::span<const std::vector<float>> rides,
                                         double distance_m);

}  // namespace pelmora::core
