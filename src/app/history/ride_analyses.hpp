// The figures of the stored rides (training stress, power curves, zones) as the history shows
// them: loaded at start, added to as each ride is stored, and rebuilt on a thread of its own
// from the ride file of every ride the file has no figures for (a lost or unreadable file, or
// one written before an earlier rebuild was done). The rebuilt figures join those stored
// meanwhile, never replace them. A rebuilt ride has no route splits: its ride file does not
// name the route it rode, so it is not raced again. Main thread, but for the rebuild's thread,
// which only reads ride files and sends what it found.
#pragma once

#include "core/channel.hpp"
#include "core/ride_record.hpp"
#include "core/ride_track.hpp"
#include "storage/config_dir.hpp"
#include "storage/ride_analysis_file.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

class RideAnalyses {
  public:
    // The FTP and maximum heart rate to analyse a ride of this rider with.
    struct RiderFigures {
        std::uint16_t ftp = 0;
        std::uint16_t max_hr_bpm = 190;
        std::optional<core::CpValues> critical_power;
    };
    using FiguresOf = std::function<RiderFigures(const core::RideRecord&)>;

    // Loads the file, and rebuilds on a thread of its own the figures of those `rides` that
    // have a ride file on disk and none in the file.
    RideAnalyses(storage::ConfigLocation location, const std::vector<core::RideRecord>& rides,
                 const FiguresOf& figures_of, std::function<void()> wake = {});

    // A ride just stored, with its file's name, and the route it went the whole way of.
    void add(const core::RideRecord& ride, const core::RideTrack& track, std::string file,
             RiderFigures figures, std::optional<core::RouteGhost> route = std::nullopt);
    // Takes the rebuild's results when it is done; true when they arrived this call.
    bool take_rebuilt();
    bool rebuilding() const { return rebuilding_; }

    const core::RideAnalysis* find(const std::string& ride_id) const;
    const storage::RideAnalyses& all() const { return rides_; }

  private:
    void save();

    storage::ConfigLocation location_;
    storage::RideAnalyses rides_;
    bool rebuilding_ = false;
    core::Receiver<storage::RideAnalyses> rebuilt_;
};

}  // namespace pelmora::app
