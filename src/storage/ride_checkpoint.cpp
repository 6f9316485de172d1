/*
 * Writes a ride in progress as lines of JSON and rebuilds the ride from them. The writing half
 * only produces text: a header line, then a block of lines for each checkpoint whose closing
 * "ride" line commits what stands before it. read_checkpoint gathers samples, pauses, segment
 * starts and route position as pending state, notes at each "ride" line how much of it counts, and
 * cuts off the rest at the end. read_unfinished_ride runs that reader on the file and has a copy
 * kept when it reports damage. Samples are arrays told apart by position, so sample_json and
 * sample_from must change together.
 */
#include "storage/ride_checkpoint.hpp"

#include "core/logging.hpp"
#include "storage/atomic_file.hpp"
#include "storage/json_reader.hpp"
#include "storage/ride_record_json.hpp"

#include <fmt/format.h>

#include <cmath>

namespace pelmora::storage {
namespace {

using json::Json;
using Clock = std::chrono::system_clock;

// Stands in the first line under "ride_checkpoint", which marks the file type and its version at
// once. A file with another number yields damage and no ride.
constexpr int kFormatVersion = 1;
constexpr std::string_view kTarget = "pelmora::storage::checkpoint";

// Anything finer than a millisecond is cut off, so a time that is written and read back can come
// out slightly earlier.
std::int64_t to_ms(Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// Milliseconds since 1970 within what the wall clock can hold.
Clock::time_point from_ms(const Json& value) {
    constexpr std::int64_t kLimit =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration::max()).count();
    if (!value.is_number_integer()) throw json::ReadError("invalid type: expected milliseconds");
    const auto ms = value.get<std::int64_t>();
    // Must come before the cast: turning milliseconds into the clock's finer ticks multiplies them
    // and could overflow. With a nanosecond clock the limit is 9223372036854 ms.
    if (ms > kLimit || ms < -kLimit) throw json::ReadError("time out of range");
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)));
}

template <class T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// For array items, where a missing value is written as null so that the items after it keep their
// index.
template <class Convert>
auto nullable(const Json& value, Convert convert) -> std::optional<decltype(convert(value))> {
    if (value.is_null()) return std::nullopt;
    return convert(value);
}

const Json& array_of(const Json& value, std::size_t size) {
    if (!value.is_array() || value.size() != size) {
        throw json::ReadError(fmt::format("expected an array of {}", size));
    }
    return value;
}

// A finite number as a double (a latitude or a distance).
double to_f64(const Json& value) {
    if (!value.is_number()) throw json::ReadError("invalid type: expected a number");
    const double out = value.get<double>();
    if (!std::isfinite(out)) throw json::ReadError("number out of range");
    return out;
}

// Degrees as the ride file keeps them, in semicircles (2³¹ to 180°): whole numbers, so the
// checkpoint loses nothing the ride file would keep (its other numbers are 32-bit floats).
constexpr double kSemicirclesPerDegree = 2147483648.0 / 180.0;

// Rounds to the nearest whole step, which is about 0.000000084°. 90° becomes 1073741824.
std::int64_t semicircles(double degrees) {
    return std::llround(degrees * kSemicirclesPerDegree);
}

double degrees_from(const Json& value, double limit) {
    if (!value.is_number_integer()) throw json::ReadError("invalid type: expected semicircles");
    const auto v = value.get<std::int64_t>();
    // The limits themselves are allowed. 180° is 2147483648, one more than a signed 32-bit integer
    // holds, hence the 64-bit type.
    if (v < -semicircles(limit) || v > semicircles(limit)) {
        throw json::ReadError("position out of range");
    }
    return static_cast<double>(v) / kSemicirclesPerDegree;
}

Json sample_json(const core::RideSample& s) {
    Json out = Json::array({s.second, to_ms(s.at), or_null(s.power_w), or_null(s.heart_rate_bpm),
                            or_null(s.cadence_rpm), s.speed_mps, s.distance_m,
                            or_null(s.grade_percent), or_null(s.target_power_w)});
    // A route ride's place rides along as a tenth item; older samples have nine.
    if (s.place) {
        out.push_back(Json::array(
            {semicircles(s.place->lat_deg), semicircles(s.place->lon_deg), s.place->altitude_m}));
    }
    return out;
}

core::RideSample sample_from(const Json& value) {
    // Ten items pass straight through. Everything else goes to array_of, so 8 or 11 items, or a
    // value that is no array, throws.
    const Json& a = value.is_array() && value.size() == 10 ? value : array_of(value, 9);
    core::RideSample s;
    s.second = json::to_u32(a[0]);
    s.at = from_ms(a[1]);
    s.power_w = nullable(a[2], json::to_u16);
    s.heart_rate_bpm = nullable(a[3], json::to_u8);
    s.cadence_rpm = nullable(a[4], json::to_u8);
    s.speed_mps = json::to_f32(a[5]);
    s.distance_m = json::to_f32(a[6]);
    s.grade_percent = nullable(a[7], json::to_f32);
    s.target_power_w = nullable(a[8], json::to_u16);
    if (a.size() == 10) {
        const Json& place = array_of(a[9], 3);
        s.place = core::RoutePlaceSample{degrees_from(place[0], 90), degrees_from(place[1], 180),
                                         json::to_f32(place[2])};
    }
    return s;
}

// position_m and speed_mps are doubles in memory, but the writer prints them as 32-bit floats, so
// they come back rounded to about seven digits.
Json route_json(const RouteProgress& r) {
    return Json{{"position_m", r.position_m},
                {"lap", r.lap},
                {"speed_mps", r.speed_mps},
                {"descent_m", r.descent_m}};
}

RouteProgress route_from(const Json& value) {
    const Json& o = json::object(value, "a route position");
    RouteProgress r;
    r.position_m = to_f64(json::required(o, "position_m"));
    const std::uint32_t lap = json::to_u32(json::required(o, "lap"));
    // The range is checked while the lap is still unsigned, so the cast to int below cannot change
    // its value. Laps count from 1, so 0 is refused.
    if (lap < 1 || lap > 100'000) throw json::ReadError("lap out of range");
    r.lap = static_cast<int>(lap);
    r.speed_mps = to_f64(json::required(o, "speed_mps"));
    r.descent_m = json::to_f32(json::required(o, "descent_m"));
    if (r.position_m < 0 || r.speed_mps < 0 || r.descent_m < 0)
        throw json::ReadError("negative route position");
    return r;
}

core::RidePause pause_from(const Json& value) {
    const Json& a = array_of(value, 2);
    return {from_ms(a[0]), from_ms(a[1])};
}

CheckpointHeader header_from(const Json& line) {
    const Json& o = json::object(line, "a ride checkpoint");
    if (json::to_u32(json::required(o, "ride_checkpoint")) != kFormatVersion) {
        throw json::ReadError("unknown checkpoint version");
    }
    CheckpointHeader header;
    header.ride_id = json::to_string(json::required(o, "ride_id"));
    header.started_at = from_ms(json::required(o, "started_at_ms"));
    const Json& starts = json::required(o, "segment_starts");
    if (!starts.is_array()) throw json::ReadError("invalid type: expected segment starts");
    for (const Json& start : starts) header.segment_starts.push_back(json::to_u32(start));
    return header;
}

}  // namespace

std::string checkpoint_header_line(const CheckpointHeader& header) {
    Json line = Json::object();
    line["ride_checkpoint"] = kFormatVersion;
    line["ride_id"] = header.ride_id;
    line["started_at_ms"] = to_ms(header.started_at);
    line["segment_starts"] = header.segment_starts;
    return json::dump_compact(line) + "\n";
}

// Every line, the last one too, must end in a line break, because the reader takes text without
// one as an append cut short.
std::string checkpoint_batch_lines(const CheckpointBatch& batch) {
    std::string out;
    // A rough guess that saves regrowing the string: 10 samples reserve 1152 bytes. A wrong guess
    // costs time, not text.
    out.reserve(batch.samples.size() * 64 + 512);
    for (const auto& sample : batch.samples) {
        out += json::dump_compact(Json{{"sample", sample_json(sample)}});
        out += '\n';
    }
    for (const auto& pause : batch.pauses) {
        out += json::dump_compact(
            Json{{"pause", Json::array({to_ms(pause.start), to_ms(pause.end)})}});
        out += '\n';
    }
    // The whole list is written, not the change, because the reader replaces the list it has.
    if (batch.segment_starts) {
        out += json::dump_compact(Json{{"segment_starts", *batch.segment_starts}});
        out += '\n';
    }
    if (batch.route) {
        out += json::dump_compact(Json{{"route", route_json(*batch.route)}});
        out += '\n';
    }
    // The summary comes last: a checkpoint counts only once it is there.
    out += json::dump_compact(Json{{"ride", to_json(batch.record)}});
    out += '\n';
    return out;
}

// A summary is taken at most this far past the last whole second sampled.
constexpr std::uint64_t kDurationSlackSecs = 2;

CheckpointContents read_checkpoint(std::string_view bytes) {
    CheckpointContents out;
    std::optional<CheckpointHeader> header;
    RecoveredRide pending;
    // How much of `pending` the last whole checkpoint covers.
    std::optional<core::RideRecord> committed;
    // Samples and pauses are only ever appended, so a count is enough to return to the last
    // commit. Segment starts and route are replaced whole by later lines, so the committed values
    // need copies of their own.
    std::size_t committed_samples = 0;
    std::size_t committed_pauses = 0;
    std::vector<std::uint32_t> segment_starts, committed_segment_starts;
    std::optional<RouteProgress> route, committed_route;
    std::size_t line_no = 0;
    // Takes one whole line per turn. An empty file never enters the loop and gives neither a ride
    // nor damage.
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        // Text after the last line break is an append the crash cut short.
        if (end == std::string_view::npos) {
            if (!header) out.damage = "the file holds no whole first line";
            break;
        }
        const std::string_view text = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        ++line_no;
        try {
            std::string error;
            // A line that is not UTF-8 is not parsed, which leaves error empty; the next line
            // picks its message by that.
            const auto line = json::is_valid_utf8(text) ? json::parse(text, &error) : std::nullopt;
            if (!line) throw json::ReadError(error.empty() ? "not UTF-8 text" : error);
            if (!header) {
                header = header_from(*line);
                pending.track.started_at = header->started_at;
                segment_starts = committed_segment_starts = header->segment_starts;
                continue;
            }
            const Json& o = json::object(*line, "a checkpoint line");
            // The single key says what kind of line it is, so the order of the tests below does
            // not matter.
            if (o.size() != 1) throw json::ReadError("expected one key");
            if (const Json* sample = json::find(o, "sample")) {
                pending.track.samples.push_back(sample_from(*sample));
            } else if (const Json* pause = json::find(o, "pause")) {
                pending.track.pauses.push_back(pause_from(*pause));
            } else if (const Json* starts = json::find(o, "segment_starts")) {
                // A skip moved the segments that follow it to earlier riding seconds.
                if (!starts->is_array()) throw json::ReadError("segment_starts is not a list");
                // Starts of 0, 600 and 1200 followed by a line with 0, 540 and 1140 leave only the
                // latter three.
                segment_starts.clear();
                for (const Json& start : *starts) segment_starts.push_back(json::to_u32(start));
            } else if (const Json* progress = json::find(o, "route")) {
                route = route_from(*progress);
            } else if (const Json* ride = json::find(o, "ride")) {
                std::string record_error;
                auto record = ride_record_from_json(*ride, &record_error);
                if (!record) throw json::ReadError(record_error);
                // Both checks come before the commit below, so a bad summary leaves the previous
                // checkpoint in force.
                if (record->id != header->ride_id)
                    throw json::ReadError("the summary of another ride");
                committed = std::move(*record);
                committed_samples = pending.track.samples.size();
                committed_pauses = pending.track.pauses.size();
                committed_segment_starts = segment_starts;
                // route is not reset between checkpoints: one without a "route" line commits the
                // last position read.
                committed_route = route;
            } else {
                throw json::ReadError("unknown line");
            }
        } catch (const std::exception& e) {
            // Reading stops instead of skipping the line. If it went on past a lost sample, the
            // next summary would commit a track with a gap.
            out.damage = fmt::format("line {}: {}", line_no, e.what());
            break;
        }
    }
    if (committed) {
        // One sample per riding second: a summary that claims more riding than its samples
        // hold was not written by the ride.
        const std::uint64_t sampled =
            committed_samples == 0
                ? 0
                : std::uint64_t{pending.track.samples[committed_samples - 1].second} + 1;
        // With a last committed second of 99, sampled is 100: a duration of 102 s passes and 103 s
        // is refused. A refusal returns no ride at all, not even an earlier checkpoint's, and its
        // message replaces any damage noted before.
        if (committed->duration_secs > sampled + kDurationSlackSecs) {
            out.damage = fmt::format("the ride's duration ({} s) is beyond its samples ({} s)",
                                     committed->duration_secs, sampled);
            return out;
        }
        pending.record = std::move(*committed);
        // Drops what was read after the last summary: with 60 samples committed and 75 read, the
        // last 15 go.
        pending.track.samples.resize(committed_samples);
        pending.track.pauses.resize(committed_pauses);
        pending.track.segment_starts = std::move(committed_segment_starts);
        // Only a committed "route" line marks the track as a route ride; places in the samples
        // alone do not.
        if (committed_route) {
            pending.track.on_route = true;
            pending.track.descent_m = committed_route->descent_m;
            pending.route = committed_route;
        }
        out.ride = std::move(pending);
    }
    return out;
}

std::filesystem::path ride_checkpoint_path(const ConfigLocation& location) {
    return config_dir(location) / kRideCheckpointFileName;
}

std::optional<CheckpointContents> read_unfinished_ride(const ConfigLocation& location) {
    const std::filesystem::path path = ride_checkpoint_path(location);
    std::error_code ec;
    // Looks at the entry itself, so a link whose target is gone counts as present and not as "no
    // checkpoint".
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return std::nullopt;
    CheckpointContents contents;
    if (const auto bytes = read_bytes(path)) {
        contents = read_checkpoint(*bytes);
    } else {
        contents.damage = "it cannot be read";
    }
    // Damage and a ride can come together: the checkpoints before the bad line still count. The
    // copy is made before the caller gets the result, so the caller can decide about the file
    // knowing whether one exists.
    if (contents.damage) {
        const KeptCopy copy = keep_copy_aside(path, location.hooks.now());
        contents.keep_file = !copy.path;
        logging::warn(kTarget, "The checkpoint of an unfinished ride is damaged ({}); {}",
                      *contents.damage,
                      copy.path ? "a copy is kept at " + copy.path->string()
                                : "no copy could be kept: " + copy.error);
    }
    return contents;
}

}  // namespace pelmora::storage
