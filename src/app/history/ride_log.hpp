// The ride log: the stored rides (newest first), their figures, the ride opened on its page and
// the progress worked out from them, and storing a finished ride. Storing runs in one order:
// the history, the ride file, the figures, and only then the announcements (the phone, Health,
// the upload queue), so nothing is announced that was not stored. The ride file's name is
// chosen once, kept with the ride, and used wherever the file is opened again.
//
// Main thread (the figures' rebuild reports through a channel, see `RideAnalyses`).
#pragma once

#include "app/history/progress.hpp"
#include "app/history/ride_analyses.hpp"
#include "app/history/ride_detail.hpp"
#include "app/ride/finished_ride.hpp"
#include "storage/config_dir.hpp"
#include "storage/rider_profile.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

class RideLog {
  public:
    // What goes out once a ride is stored. Each is called only for what was stored: the
    // history for the first two, the ride file as well for the upload.
    struct Announcements {
        std::function<void(const core::RideRecord&)> ride_added;  // the phone's snapshot
        // The Health export: a text for the status line when it failed.
        std::function<std::optional<std::string>(const core::RideRecord&)> health;
        std::function<void(const core::RideRecord&, const std::filesystem::path& file)> upload;
    };

    struct Stored {
        // Why the ride could not be stored whole; the caller keeps its crash-safety copy then.
        std::optional<std::string> problem;
        // What the rider should know although it was stored (an announcement that failed).
        std::optional<std::string> notice;
    };

    // Loads the history (rides nobody owns yet go to `active`) and the rides' figures,
    // rebuilt from the ride files when they were lost.
    RideLog(storage::ConfigLocation location, const storage::RiderProfile& active,
            RideAnalyses::FiguresOf figures_of, std::function<void()> wake = {});

    const std::vector<core::RideRecord>& rides() const { return rides_; }
    const core::RideRecord* find(const std::string& ride_id) const;
    const RideAnalyses& analyses() const { return analyses_; }
    // Takes the figures rebuilt meanwhile; true when they arrived this call.
    bool take_rebuilt() { return analyses_.take_rebuilt(); }

    // The name a ride's file gets: its own, or with "-2", "-3"… when that is taken. Chosen
    // before the ride is stored, so the ride's crash-safety copy can name it too.
    std::string free_file_name(const core::RideRecord& ride) const;
    // Stores a finished (or recovered) ride and announces it once it is in the history. A
    // ride whose file name was chosen already keeps it; a file of that name on disk is the
    // ride's own (written by a start that could not store the rest) and is not written again.
    Stored store(FinishedRide ride, const Announcements& announce);
    // A ride of the history whose ride file is on disk.
    bool has_file(const core::RideRecord& ride) const;
    // Writes the file of a ride that is in the history without it (a start that stopped
    // between the two), under the name kept with it.
    std::optional<std::string> write_missing_file(const core::RideRecord& ride,
                                                  const core::RideTrack& track);
    // The last ride file written, for logs and tests.
    const std::optional<std::filesystem::path>& last_file() const { return last_file_; }
    std::filesystem::path file_path(const core::RideRecord& ride) const;

    // The splits of this rider's fastest earlier ride of the route known by `digest`, over the
    // route's length; empty when there is none.
    std::vector<float> fastest_route_ride(const std::string& profile_id, const std::string& digest,
                                          double length_m) const;

    // The ride page: a stored ride read back from its file.
    bool open(const std::string& ride_id);
    void close() { detail_.reset(); }
    const std::optional<RideDetail>& detail() const { return detail_; }

    // Tests and benchmarks: rides put straight into the history (not saved).
    std::vector<core::RideRecord>& rides_for_tests() { return rides_; }

    // The rider's progress, worked out again only when the rides, their figures, the rider's
    // FTP or the day change.
    const Progress& progress(const storage::RiderProfile& rider, std::chrono::sys_days today);

  private:
    storage::ConfigLocation location_;
    RideAnalyses::FiguresOf figures_of_;
    std::vector<core::RideRecord> rides_;
    RideAnalyses analyses_;
    std::optional<RideDetail> detail_;
    std::optional<Progress> progress_;
    std::string progress_key_;  // what `progress_` was worked out from
    std::optional<std::filesystem::path> last_file_;
};

}  // namespace pelmora::app
