/*
 * Turns a track's samples into the per-second values, rests and target runs that an analysis is
 * built from, and gathers the results in one value. All of these lean on one sample standing for
 * one riding second, so a sample's index is its riding time. The analysis itself leaves the target
 * runs and the route at their defaults.
 */
#include "core/analysis/ride_analysis.hpp"

namespace pelmora::core {

RideAnalysis analyse_ride(std::string ride_id, std::string file,
                          std::span<const SecondSample> seconds, std::uint16_t ftp,
                          std::uint16_t max_hr_bpm, std::optional<CpValues> critical_power,
                          std::span<const WPrimeRest> rests) {
    RideAnalysis out;
    out.ride_id = std::move(ride_id);
    out.file = std::move(file);
    out.ftp = ftp;
    out.metrics = ride_metrics(seconds, ftp, max_hr_bpm);
    std::vector<float> watts;
    watts.reserve(seconds.size());
    for (const SecondSample& s : seconds) watts.push_back(s.watts);
    out.power_curve = power_curve(watts);
    // Without both values above 0 the W′ part stays empty, while the metrics and the curve are
    // kept all the same.
    if (critical_power && critical_power->cp_watts > 0 && critical_power->w_prime_joules > 0) {
        const CriticalPower model = critical_power_of(*critical_power);
        const auto balance = w_prime_balance(watts, model, rests);
        out.w_prime = RideWPrime{*critical_power, summarise_w_prime(balance, model.w_prime_joules)};
    }
    return out;
}

CriticalPower critical_power_of(CpValues values) {
    return {static_cast<float>(values.cp_watts), static_cast<float>(values.w_prime_joules)};
}

// Takes one time per sample, in the same order and number as the riding seconds, so both describe
// the same positions.
std::vector<WPrimeRest> w_prime_rests_of(const RideTrack& track) {
    std::vector<std::chrono::system_clock::time_point> at;
    at.reserve(track.samples.size());
    for (const RideSample& s : track.samples) at.push_back(s.at);
    return w_prime_rests_of(at, track.pauses);
}

// A sample without power still adds an entry; dropping it would shift every later second.
std::vector<SecondSample> riding_seconds_of(const RideTrack& track) {
    std::vector<SecondSample> out;
    out.reserve(track.samples.size());
    for (const RideSample& s : track.samples) {
        out.push_back({static_cast<float>(s.power_w.value_or(0)), s.heart_rate_bpm.value_or(0)});
    }
    return out;
}

std::vector<TargetRun> target_runs_of(const RideTrack& track) {
    std::vector<TargetRun> runs;
    for (std::size_t i = 0; i < track.samples.size(); ++i) {
        const auto& target = track.samples[i].target_power_w;
        if (!target) continue;
        const auto second = static_cast<std::uint32_t>(i);
        // A run grows only while the watts match and no second is missing: targets 200, 200, none,
        // 200 give a run of 2 s from 0 and one of 1 s from 3.
        if (!runs.empty() && runs.back().watts == *target &&
            runs.back().start_secs + runs.back().secs == second) {
            ++runs.back().secs;
        } else {
            runs.push_back({second, 1, *target});
        }
    }
    return runs;
}

}  // namespace pelmora::core
