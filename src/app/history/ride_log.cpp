/*
 * Holds the rides and their figures in memory and keeps them in step with the files on disk. A
 * finished ride goes through store(), which carries on after a failed save so that the other parts
 * are still kept, and reports the first failure. The ride page and the progress are worked out
 * from the same rides and figures on request and then kept, the page until it is closed or another
 * is opened, the progress until its key changes. Pointers from find() lead into the list of rides,
 * so they must not be held across a store().
 */
#include "app/history/ride_log.hpp"

#include "core/logging.hpp"
#include "storage/ride_files.hpp"
#include "storage/ride_history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::ride_log";

}  // namespace

// Members are set up in the order the class declares them. analyses_ is built from location_,
// rides_ and figures_of_, so it has to stay declared after all three.
RideLog::RideLog(storage::ConfigLocation location, const storage::RiderProfile& active,
                 RideAnalyses::FiguresOf figures_of, std::function<void()> wake)
    : location_(std::move(location)),
      figures_of_(std::move(figures_of)),
      rides_(storage::load_ride_history(location_, active)),
      analyses_(location_, rides_, figures_of_, std::move(wake)) {}

const core::RideRecord* RideLog::find(const std::string& ride_id) const {
    const auto it = std::find_if(rides_.begin(), rides_.end(),
                                 [&](const core::RideRecord& r) { return r.id == ride_id; });
    return it == rides_.end() ? nullptr : &*it;
}

std::filesystem::path RideLog::file_path(const core::RideRecord& ride) const {
    return storage::rides_folder(location_) / storage::ride_file_of(ride);
}

bool RideLog::has_file(const core::RideRecord& ride) const {
    // With an error code, a path that cannot be looked up counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(file_path(ride), ec);
}

std::string RideLog::free_file_name(const core::RideRecord& ride) const {
    return storage::free_ride_file_name(location_, ride);
}

RideLog::Stored RideLog::store(FinishedRide ride, const Announcements& announce) {
    Stored out;
    // A name already taken (a ride of the same title in the same minute) gets its "-2" here,
    // once; from then on the ride's name is the one kept with it.
    const bool file_on_disk = !ride.record.ride_file.empty() && has_file(ride.record);
    // The check above has to come first, while an empty name still tells a ride that has no file
    // of its own yet.
    if (ride.record.ride_file.empty()) ride.record.ride_file = free_file_name(ride.record);

    // 1. The history.
    storage::add_newest_ride(rides_, ride.record);
    // A failed save does not stop the steps below. The error is kept until step 4, where it holds
    // back the announcements.
    std::optional<std::string> history_error = storage::save_ride_history(location_, rides_);
    if (history_error) {
        // Shown for this run and kept in the crash-safety copy; announced nowhere.
        logging::warn(kTarget, "Could not save the ride history: {}", *history_error);
        out.problem = history_error;
    }

    // 2. The ride file, which the crash-safety copy names: the next start finds it.
    std::optional<std::filesystem::path> file;
    if (file_on_disk) {
        // The file is only pointed to, for the upload; last_file_ stays as it was, since nothing
        // is written.
        file = file_path(ride.record);
    } else if (auto written = storage::save_ride_file(location_, ride.record, ride.track,
                                                      std::move(ride.devices))) {
        file = written.value();
        last_file_ = file;
        logging::info(kTarget, "Ride file saved: {}", file->string());
        if (const std::string name = file->filename().string(); name != ride.record.ride_file) {
            // Taken between the choice and the write: the history follows the file.
            ride.record.ride_file = name;
            // Counts on step 1 having put this ride at the front of the list.
            rides_.front().ride_file = name;
            // Saved again only if the first save worked. A failure here counts as a failed history
            // and holds back the announcements too.
            if (!history_error) history_error = storage::save_ride_history(location_, rides_);
            if (history_error) out.problem = history_error;
        }
    } else {
        logging::warn(kTarget, "Could not save the ride file: {}", written.error());
        // An earlier history error stays the one reported. `file` is left empty, which stops the
        // upload but not the other two announcements.
        if (!out.problem) out.problem = written.error();
    }

    // 3. Its figures, from the seconds in hand.
    analyses_.add(ride.record, ride.track, ride.record.ride_file, figures_of_(ride.record),
                  std::move(ride.route_ghost));

    // 4. Only what is in the history is told.
    if (history_error) return out;
    // Each announcement may be left unset; calling an empty std::function would throw.
    if (announce.ride_added) announce.ride_added(ride.record);
    if (announce.health) out.notice = announce.health(ride.record);
    if (file && announce.upload) announce.upload(ride.record, *file);
    return out;
}

std::optional<std::string> RideLog::write_missing_file(const core::RideRecord& ride,
                                                       const core::RideTrack& track) {
    // Only the file is written: the ride list and the figures are not touched.
    const auto file = storage::save_ride_file(location_, ride, track);
    if (!file) return file.error();
    last_file_ = file.value();
    logging::info(kTarget, "Ride file saved: {}", file->string());
    return std::nullopt;
}

std::vector<float> RideLog::fastest_route_ride(const std::string& profile_id,
                                               const std::string& digest, double length_m) const {
    std::vector<std::vector<float>> rides;
    for (const core::RideRecord& r : rides_) {
        if (r.profile_id != profile_id) continue;
        const core::RideAnalysis* a = analyses_.find(r.id);
        // A ride without figures gives null, and one whose figures have no route has no splits to
        // compare.
        if (a && a->route && a->route->digest == digest) rides.push_back(a->route->splits);
    }
    // Compared at the last 100-m mark of the route, which every whole ride of it reached.
    const double last_mark = std::floor(length_m / core::kGhostStepM) * core::kGhostStepM;
    // With marks every 100 m, a route of 1234 m is compared at 1200 m. A route shorter than one
    // step has its last mark at 0 and gives no splits.
    const auto best = core::fastest_ghost(rides, last_mark);
    if (!best || last_mark <= 0) return {};
    // `rides` holds copies, so moving one out leaves the stored figures whole.
    return std::move(rides[*best]);
}

bool RideLog::open(const std::string& ride_id) {
    const core::RideRecord* ride = find(ride_id);
    // An unknown id leaves the page that was open as it is. A ride whose file cannot be read still
    // opens and returns true, with the reason in its detail.
    if (!ride) return false;
    detail_ = open_ride_detail(location_, *ride, rides_, analyses_.all(),
                               figures_of_(*ride).critical_power);
    return true;
}

const Progress& RideLog::progress(const storage::RiderProfile& rider, std::chrono::sys_days today) {
    const core::CpValues cp = rider.critical_power();
    // The key holds the counts of rides and figures, the newest ride's id, the rider's values and
    // the day. Figures arriving from a rebuild raise the count, and a new day moves the time
    // windows, so both lead to a fresh result. Whatever else progress_of comes to depend on has to
    // go into the key as well, or the kept result is returned unchanged.
    const std::string key =
        fmt::format("{}/{}/{}/{}/{}/{}/{}/{}", rides_.size(),
                    rides_.empty() ? "" : rides_.front().id, analyses_.all().size(), rider.id,
                    rider.ftp, cp.cp_watts, cp.w_prime_joules, today.time_since_epoch().count());
    if (!progress_ || key != progress_key_) {
        progress_ = progress_of(rides_, analyses_.all(), rider.id, rider.ftp, cp, today);
        progress_key_ = key;
    }
    return *progress_;
}

}  // namespace pelmora::app
