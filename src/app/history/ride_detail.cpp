/*
 * Puts together what a ride's page shows from two sources, the stored figures and the ride file.
 * The figures come first and need no file: best efforts, the ramp test's outcome and the
 * comparison with earlier rides are there even when the file cannot be read. One pass over the
 * file's records then builds the stretches and, beside them, a target entry for every record. The
 * W′ balance and the laps come after it, since they rely on that pass having kept the records in
 * their order.
 */
#include "app/history/ride_detail.hpp"

#include "core/analysis/ftp_estimate.hpp"
#include "core/ramp_test.hpp"
#include "storage/fit/activity_reader.hpp"
#include "storage/ride_files.hpp"

#include <algorithm>

namespace pelmora::app {
namespace {

using std::chrono::system_clock;

constexpr auto kBestOfDays = std::chrono::days(90);

// The records of a lap with the target of each one's riding second.
LapFigures lap_of(const std::vector<storage::fit::ActivityRecord>& records,
                  const std::vector<std::optional<float>>& targets) {
    // `targets` runs beside `records`, index for index, and must be at least as long.
    LapFigures lap;
    lap.riding_secs = static_cast<std::uint32_t>(records.size());
    double power = 0, hr = 0, cadence = 0, target = 0;
    std::size_t hr_n = 0, cadence_n = 0, target_n = 0;
    std::vector<float> watts;
    watts.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        // A record without power counts as 0 W, so the average is over all riding seconds: 200 W,
        // none and 100 W give 100 W.
        const float p = r.power_w.value_or(0);
        power += p;
        watts.push_back(p);
        lap.max_power_w = std::max(lap.max_power_w, p);
        if (targets[i]) {
            target += *targets[i];
            ++target_n;
        }
        if (r.heart_rate_bpm) {
            hr += *r.heart_rate_bpm;
            ++hr_n;
        }
        // Seconds without pedalling are left out of the average: 90, 0 and 80 rpm give 85. Heart
        // rate leaves out only the missing values.
        if (r.cadence_rpm && *r.cadence_rpm > 0) {
            cadence += *r.cadence_rpm;
            ++cadence_n;
        }
    }
    if (!records.empty()) lap.avg_power_w = static_cast<float>(power / records.size());
    lap.normalized_power_w = core::normalized_power(watts);
    // Averaged over the seconds that had a target, not over the whole lap. With no such second the
    // field stays empty, which also avoids dividing by 0.
    if (target_n) lap.target_w = static_cast<float>(target / target_n);
    if (hr_n) lap.avg_hr_bpm = static_cast<float>(hr / hr_n);
    if (cadence_n) lap.avg_cadence_rpm = static_cast<float>(cadence / cadence_n);
    return lap;
}

// Finds only a point of exactly this duration and reads nothing in between points. 0 stands for no
// such point, so callers test for more than 0.
float curve_watts(const std::vector<core::CurvePoint>& curve, std::uint32_t secs) {
    const auto it = std::find_if(curve.begin(), curve.end(),
                                 [secs](const core::CurvePoint& p) { return p.secs == secs; });
    return it == curve.end() ? 0.0f : it->watts;
}

}  // namespace

RideDetail open_ride_detail(const storage::ConfigLocation& location, const core::RideRecord& ride,
                            const std::vector<core::RideRecord>& rides,
                            const storage::RideAnalyses& analyses,
                            std::optional<core::CpValues> rider_cp) {
    RideDetail out;
    out.record = ride;
    out.file = storage::ride_file_of(ride);
    if (const auto it = analyses.find(ride.id); it != analyses.end()) {
        out.analysis = it->second;
        // A ride stored before its history kept the name: its figures knew it.
        if (ride.ride_file.empty() && !it->second.file.empty()) out.file = it->second.file;
    }

    // The rider's best of the 90 days up to this ride, this ride left out.
    std::vector<std::vector<core::CurvePoint>> others;
    // A row is made for every duration, with or without figures, because the loop over the other
    // rides below fills in rows that are already there.
    for (const std::uint32_t secs : kBestEffortSecs) {
        BestEffort e;
        e.secs = secs;
        if (out.analysis) {
            if (const float w = curve_watts(out.analysis->power_curve, secs); w > 0) {
                e.this_ride_w = w;
            }
        }
        out.best_efforts.push_back(e);
    }
    if (ride.kind == core::RideKind::Workout && ride.title == core::kRampTestName) {
        // The curve's 60-second point is the best minute. Without figures or without that point no
        // outcome is set.
        if (const float w = out.analysis ? curve_watts(out.analysis->power_curve, 60) : 0; w > 0) {
            out.ramp_test = RideDetail::RampOutcome{w, core::ramp_test_ftp(w)};
        }
    }
    const auto until = ride.started_at.instant;
    for (const core::RideRecord& r : rides) {
        if (r.id == ride.id || r.profile_id != ride.profile_id) continue;
        // Both ends of the window count, and rides after this one are left out: for a ride on day
        // 200, rides from day 110 to day 200 at the same time of day are compared.
        if (r.started_at.instant > until || r.started_at.instant < until - kBestOfDays) continue;
        if (const auto it = analyses.find(r.id); it != analyses.end()) {
            others.push_back(it->second.power_curve);
            for (BestEffort& e : out.best_efforts) {
                const float w = curve_watts(it->second.power_curve, e.secs);
                // Strictly more is needed, so of two equal efforts the one that comes first in
                // `rides` keeps its date.
                if (w > 0 && w > e.best_90_days_w.value_or(0)) {
                    e.best_90_days_w = w;
                    e.best_ridden_at = r.started_at;
                }
            }
        }
    }
    out.best_90_days = core::best_of(others);

    const auto activity =
        storage::fit::read_activity_file(storage::rides_folder(location) / out.file);
    // What the figures gave so far is still returned; stretches, laps, descent and W′ balance stay
    // empty.
    if (!activity) {
        out.file_problem = activity.error();
        return out;
    }
    if (activity->total_descent_m) out.descent_m = static_cast<float>(*activity->total_descent_m);
    // The charts' clock starts at the ride's start; a pause opens a new stretch.
    const system_clock::time_point start =
        activity->records.empty() ? system_clock::time_point{} : activity->records.front().at;
    std::size_t pause = 0;
    // back() in the loop needs a stretch from the start, so a ride without records still has one,
    // empty.
    out.stretches.emplace_back();
    // Our ride files hold one record per riding second, so a record's place is its riding
    // second, which the target runs count in.
    static const std::vector<core::TargetRun> kNoTarget;
    const auto& target = out.analysis ? out.analysis->target : kNoTarget;
    std::size_t run = 0;
    std::uint32_t second = 0;
    std::vector<std::optional<float>> target_by_second;
    target_by_second.reserve(activity->records.size());
    for (const auto& r : activity->records) {
        bool after_pause = false;
        // Steps past the pauses that began before this record; they have to be in time order. With
        // records at 10, 11 and 50 s and a pause starting at 11, the record at 11 still belongs to
        // the stretch before the pause, and the one at 50 opens the next.
        while (pause < activity->pauses.size() && activity->pauses[pause].start < r.at) {
            ++pause;
            after_pause = true;
        }
        // Several pauses between two records open one stretch, and a pause before the first record
        // opens none, as the stretch is still empty.
        if (after_pause && !out.stretches.back().empty()) out.stretches.emplace_back();
        DetailPoint p;
        p.minute = std::chrono::duration<double>(r.at - start).count() / 60.0;
        if (r.power_w) p.power_w = *r.power_w;
        if (r.heart_rate_bpm) p.heart_rate_bpm = *r.heart_rate_bpm;
        if (r.cadence_rpm) {
            p.cadence_rpm = *r.cadence_rpm;
            out.max_cadence_rpm = std::max(out.max_cadence_rpm.value_or(0), *p.cadence_rpm);
        }
        if (r.speed_mps) p.speed_kmh = *r.speed_mps * 3.6f;
        while (run < target.size() && target[run].start_secs + target[run].secs <= second) ++run;
        // The loop above has passed the runs that are over, so this one is under way or yet to
        // come. With runs over seconds 0 to 59 and 100 to 129, second 59 takes the first; second
        // 60 moves on to the other and, being before 100, gets no target. The runs have to be in
        // order of their start.
        if (run < target.size() && target[run].start_secs <= second) {
            p.target_w = target[run].watts;
        }
        ++second;
        target_by_second.push_back(p.target_w);
        out.stretches.back().push_back(p);
    }

    if (out.analysis && out.analysis->w_prime) rider_cp = out.analysis->w_prime->critical_power;
    // Without a positive value for both, no balance is worked out and the points keep theirs
    // empty.
    if (rider_cp && rider_cp->cp_watts > 0 && rider_cp->w_prime_joules > 0) {
        // The same balance the ride screen showed: one step per record, pauses as rests.
        std::vector<float> watts;
        std::vector<system_clock::time_point> at;
        for (const auto& r : activity->records) {
            watts.push_back(static_cast<float>(r.power_w.value_or(0)));
            at.push_back(r.at);
        }
        const core::CriticalPower model = core::critical_power_of(*rider_cp);
        const auto balance =
            core::w_prime_balance(watts, model, core::w_prime_rests_of(at, activity->pauses));
        // The stretches together hold every record once and in file order, so one index runs
        // through all of them and must not start again for each stretch. Joules become kilojoules:
        // 15000 gives 15.
        std::size_t i = 0;
        for (auto& stretch : out.stretches) {
            for (DetailPoint& p : stretch) p.w_prime_kj = balance[i++] / 1000.0f;
        }
        out.w_prime =
            core::RideWPrime{*rider_cp, core::summarise_w_prime(balance, model.w_prime_joules)};
    }

    // Laps: the records after each lap's start up to the next one's (the workout's segments).
    // A record stands for the second that ends at its time stamp.
    std::vector<system_clock::time_point> starts;
    for (const auto& lap : activity->laps) starts.push_back(lap.start);
    // A lap ends where the next one starts, so the starts must be in order.
    std::sort(starts.begin(), starts.end());
    // A file that names no laps gives one lap over the whole ride.
    if (starts.empty() && !activity->records.empty()) starts.push_back(start);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::vector<storage::fit::ActivityRecord> in_lap;
        std::vector<std::optional<float>> lap_targets;
        for (std::size_t k = 0; k < activity->records.size(); ++k) {
            const auto& r = activity->records[k];
            // With laps starting at 0 and 60 s, the record at 60 closes the first lap and the one
            // at 61 is the second lap's first. The first lap also takes a record right at its
            // start, which no earlier lap could take.
            const bool after_start = i == 0 ? r.at >= starts[i] : r.at > starts[i];
            if (after_start && (i + 1 == starts.size() || r.at <= starts[i + 1])) {
                in_lap.push_back(r);
                lap_targets.push_back(target_by_second[k]);
            }
        }
        // A lap without records gets no row, so the laps shown can be fewer than those in the
        // file.
        if (!in_lap.empty()) out.laps.push_back(lap_of(in_lap, lap_targets));
    }
    return out;
}

}  // namespace pelmora::app
