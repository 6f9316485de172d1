#include "app/history/ride_analyses.hpp"

#include "core/logging.hpp"
#include "storage/fit/activity_reader.hpp"
#include "storage/ride_files.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::ride_analyses";

struct ToRebuild {
    std::string ride_id;
    std::string file;
    RideAnalyses::RiderFigures figures;
};

storage::RideAnalyses rebuild(const storage::ConfigLocation& location,
                              const std::vector<ToRebuild>& rides) {
    storage::RideAnalyses out;
    const auto folder = storage::rides_folder(location);
    for (const ToRebuild& r : rides) {
        // A ride without its file (deleted, or from before ride files) has no figures.
        const auto activity = storage::fit::read_activity_file(folder / r.file);
        if (!activity) continue;
        const auto seconds = storage::fit::riding_seconds(*activity);
        // Our ride files hold one record per riding second: the pauses fall between them.
        std::vector<std::chrono::system_clock::time_point> at;
        for (const auto& record : activity->records) at.push_back(record.at);
        const auto rests = at.size() == seconds.size()
                               ? core::w_prime_rests_of(at, activity->pauses)
                               : std::vector<core::WPrimeRest>{};
        out.emplace(r.ride_id,
                    core::analyse_ride(r.ride_id, r.file, seconds, r.figures.ftp,
                                       r.figures.max_hr_bpm, r.figures.critical_power, rests));
    }
    return out;
}

}  // namespace

RideAnalyses::RideAnalyses(storage::ConfigLocation location,
                           const std::vector<core::RideRecord>& rides, const FiguresOf& figures_of,
                           std::function<void()> wake)
    : location_(std::move(location)), rebuilt_(core::channel<storage::RideAnalyses>().second) {
    storage::LoadedAnalyses loaded = storage::load_ride_analyses(location_);
    rides_ = std::move(loaded.rides);
    // Judged ride by ride, not by the file's state: a file written while an earlier rebuild
    // was still running (a ride stored, then the program closed) reads well and lacks the
    // figures of the rides that rebuild had not delivered.
    std::vector<ToRebuild> work;
    const auto folder = storage::rides_folder(location_);
    for (const auto& r : rides) {
        if (rides_.contains(r.id)) continue;
        std::string file = storage::ride_file_of(r);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(folder / file, ec)) continue;
        work.push_back({r.id, std::move(file), figures_of(r)});
    }
    if (work.empty()) return;
    auto [tx, rx] = core::channel<storage::RideAnalyses>();
    if (wake) rx.set_waker(std::move(wake));
    rebuilt_ = std::move(rx);
    rebuilding_ = true;
    logging::info(kTarget, "Rebuilding the figures of {} rides from their ride files", work.size());
    std::thread([location = location_, work = std::move(work), tx = std::move(tx)] {
        (void)tx.send(rebuild(location, work));
    }).detach();
}

void RideAnalyses::add(const core::RideRecord& ride, const core::RideTrack& track, std::string file,
                       RiderFigures figures, std::optional<core::RouteGhost> route) {
    const auto seconds = core::riding_seconds_of(track);
    const auto rests = core::w_prime_rests_of(track);
    auto analysis = core::analyse_ride(ride.id, std::move(file), seconds, figures.ftp,
                                       figures.max_hr_bpm, figures.critical_power, rests);
    analysis.target = core::target_runs_of(track);
    analysis.route = std::move(route);
    rides_.insert_or_assign(ride.id, std::move(analysis));
    save();
}

bool RideAnalyses::take_rebuilt() {
    auto rebuilt = rebuilt_.try_recv();
    if (!rebuilt) return false;
    rebuilding_ = false;
    // Rides stored meanwhile were analysed from their own track: they stay.
    for (auto& [id, analysis] : *rebuilt) rides_.try_emplace(id, std::move(analysis));
    save();
    return true;
}

const core::RideAnalysis* RideAnalyses::find(const std::string& ride_id) const {
    const auto it = rides_.find(ride_id);
    return it == rides_.end() ? nullptr : &it->second;
}

void RideAnalyses::save() {
    if (auto error = storage::save_ride_analyses(location_, rides_)) {
        logging::warn(kTarget, "Could not save the ride figures: {}", *error);
    }
}

}  // namespace pelmora::app
