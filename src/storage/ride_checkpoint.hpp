// The checkpoint of a ride in progress, "ride_in_progress.jsonl" in the configuration folder:
// one JSON object per line, only ever appended to while the ride runs, so that a checkpoint
// at hour 3 costs what one at minute 1 does. The first line names the ride; every checkpoint
// then appends the samples and pauses since the last one (on a route, and where the rider
// stands on it) and closes with the ride's summary as it stands. A crash loses at most what
// came after the last summary line.
// Any thread (plain functions on bytes).
#pragma once

#include "core/ride_record.hpp"
#include "core/ride_track.hpp"
#include "storage/config_dir.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::storage {

inline constexpr const char* kRideCheckpointFileName = "ride_in_progress.jsonl";

struct CheckpointHeader {
    std::string ride_id;
    std::chrono::system_clock::time_point started_at;
    std::vector<std::uint32_t> segment_starts;

    bool operator==(const CheckpointHeader&) const = default;
};

// Where a route ride stands at a checkpoint: the distance along the current lap, the lap (1
// on), the speed the rider's watts gave, and the descent ridden so far (the climb is the
// summary's elevation gain).
struct RouteProgress {
    double position_m = 0;
    int lap = 1;
    double speed_mps = 0;
    float descent_m = 0;

    bool operator==(const RouteProgress&) const = default;
};

// What one checkpoint adds: the samples and finished pauses since the previous one, the
// segments' riding starts when a skip moved them, and the ride's summary now (its id is the
// header's).
struct CheckpointBatch {
    std::vector<core::RideSample> samples;
    std::vector<core::RidePause> pauses;
    core::RideRecord record;
    std::optional<std::vector<std::uint32_t>> segment_starts{};
    // On a route, where the rider stands.
    std::optional<RouteProgress> route{};
};

// The first line of the file.
std::string checkpoint_header_line(const CheckpointHeader& header);
// The lines one checkpoint appends.
std::string checkpoint_batch_lines(const CheckpointBatch& batch);

struct RecoveredRide {
    core::RideRecord record;
    // A route ride's track is `on_route` with its descent, and its samples have their places.
    core::RideTrack track;
    // On a route, where the rider stood at the last whole checkpoint.
    std::optional<RouteProgress> route{};
};

struct CheckpointContents {
    // The ride as of its last whole checkpoint; nothing when none was completed.
    std::optional<RecoveredRide> ride;
    // Set when something other than an unfinished last append could not be read: the file
    // is worth keeping a copy of.
    std::optional<std::string> damage;
    // Damaged, and no copy of it could be kept: the file must stay where it is.
    bool keep_file = false;
};

// Where the checkpoint lives.
std::filesystem::path ride_checkpoint_path(const ConfigLocation& location);

// Reads the checkpoint a ride that never ended left behind (nothing when there is none). A
// damaged one is copied aside first, with a warning, so nothing of it is lost.
std::optional<CheckpointContents> read_unfinished_ride(const ConfigLocation& location);

// Reads a checkpoint file's bytes. Never throws: whatever cannot be read ends the reading
// there, and the ride is what the whole checkpoints before it hold.
CheckpointContents read_checkpoint(std::string_view bytes);

}  // namespace pelmora::storage
