/*
 * Builds the progress figures for one profile in a single pass over its rides, which need not be
 * sorted. Each ride adds to its week's bar and to the daily stress; an analysed one also hands its
 * power curve to the 90-day windows and the FTP suggestion. After the pass, the training load,
 * best curves and suggestions are worked out from what was gathered.
 */
#include "app/history/progress.hpp"

#include "app/riders/profile_ranges.hpp"

#include <algorithm>

namespace pelmora::app {
namespace {

using namespace std::chrono;

constexpr int kWeeks = 12;
constexpr int kLoadDays = 90;

sys_days monday_of(sys_days day) {
    // `c_encoding()` counts from Sunday as 0: Wednesday, 3, goes back (3 + 6) % 7 = 2 days, and
    // Sunday goes back 6.
    const weekday wd{day};
    return day - days((wd.c_encoding() + 6) % 7);
}

}  // namespace

// Uses the offset stored with the ride, so a ride keeps its day when the rider later changes time
// zone.
sys_days local_day_of(const core::RideRecord& ride) {
    const auto local = ride.started_at.instant + seconds(ride.started_at.offset_secs);
    return floor<days>(local);
}

Progress progress_of(const std::vector<core::RideRecord>& rides,
                     const storage::RideAnalyses& analyses, const std::string& profile_id,
                     std::uint16_t ftp, core::CpValues critical_power, sys_days today) {
    Progress out;
    // The current week is the last of the 12 bars, so the first begins 11 weeks before this
    // Monday.
    const sys_days first_monday = monday_of(today) - weeks(kWeeks - 1);
    for (int w = 0; w < kWeeks; ++w) out.weeks.push_back({first_monday + weeks(w), 0, 0});

    std::vector<core::DatedStress> stress;
    std::vector<std::vector<core::CurvePoint>> last_90, prior_90;
    std::vector<core::DatedCurve> for_ftp;
    sys_days earliest = today;
    for (const core::RideRecord& r : rides) {
        if (r.profile_id != profile_id) continue;
        const sys_days day = local_day_of(r);
        // Also keeps the week index below in range: today is at most 77 + 6 = 83 days after the
        // first Monday, and 83 / 7 = 11 is the last bar.
        if (day > today) continue;
        const auto it = analyses.find(r.id);
        const core::RideAnalysis* a = it == analyses.end() ? nullptr : &it->second;
        // A ride not analysed yet still counts its hours, with a stress of 0.
        const float tss = a ? a->metrics.training_stress.value_or(0) : 0;
        earliest = std::min(earliest, day);
        stress.push_back({day, tss});
        if (day >= first_monday) {
            WeekBar& w = out.weeks[static_cast<std::size_t>((day - first_monday).count() / 7)];
            w.hours += static_cast<float>(r.duration_secs) / 3600.0f;
            w.stress += tss;
        }
        if (!a) continue;
        const auto age = (today - day).count();
        // Ages 0 to 89 fall in the recent window and 90 to 179 in the one before; older curves go
        // only to the FTP suggestion, which gets each with its day.
        if (age < kLoadDays) {
            last_90.push_back(a->power_curve);
        } else if (age < 2 * kLoadDays) {
            prior_90.push_back(a->power_curve);
        }
        for_ftp.push_back({day, a->power_curve});
    }
    // Fitness and fatigue carry the load of every ride before the window.
    const auto load = core::training_load(stress, earliest, today);
    // A rider whose first ride is recent has fewer than 90 days of load; the smaller count keeps
    // the start of the copy inside the vector.
    const auto shown = std::min<std::size_t>(load.size(), kLoadDays);
    out.load.assign(load.end() - static_cast<std::ptrdiff_t>(shown), load.end());
    out.curve_last_90 = core::best_of(last_90);
    out.curve_prior_90 = core::best_of(prior_90);
    out.ftp = core::suggest_ftp(for_ftp, today, ftp);
    // The fit below takes the 90-day curve as its window, so the two lengths must stay equal.
    static_assert(kLoadDays == core::kCpWindowDays);
    out.critical_power = core::fit_critical_power(out.curve_last_90);
    out.cp_suggestion = core::suggest_critical_power(out.curve_last_90, critical_power);
    // A fit outside what a real rider has (a curve of one steady ride gives W′ near 0) is
    // not worth offering.
    if (out.cp_suggestion && (out.cp_suggestion->cp_watts < kCpRangeW.min ||
                              out.cp_suggestion->cp_watts > kCpRangeW.max ||
                              out.cp_suggestion->w_prime_joules < kWPrimeRangeJ.min ||
                              out.cp_suggestion->w_prime_joules > kWPrimeRangeJ.max)) {
        out.cp_suggestion.reset();
    }
    return out;
}

}  // namespace pelmora::app
