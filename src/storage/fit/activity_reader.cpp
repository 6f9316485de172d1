/*
 * Reads a FIT activity and turns it into one sample per riding second. read_activity_file checks
 * the size, loads the bytes and passes them to read_activity, which sorts the decoded messages
 * into records, pauses, laps and climb totals. riding_seconds then works on that result alone,
 * filling short gaps between records and leaving out pauses and long gaps. Unreadable or oversized
 * input comes back as a core::Failure.
 */
#include "storage/fit/activity_reader.hpp"

#include "storage/fit/fit_reader.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace pelmora::storage::fit {
namespace {

using std::chrono::system_clock;

constexpr std::uint16_t kSession = 18, kLap = 19, kRecord = 20, kEvent = 21;
constexpr std::int64_t kEventTimer = 0, kEventStart = 0, kEventStop = 1, kEventStopAll = 4,
                       kEventStopDisable = 8, kEventStopDisableAll = 9;
// The error text in read_activity_file states this limit in words, so change both together.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
// Longer than this between two records, the device was not recording: the rider was not.
constexpr std::int64_t kLongestHoldSecs = 5;

// The long long constant keeps the sum from wrapping at 32 bits.
system_clock::time_point from_fit_time(std::uint32_t t) {
    return system_clock::time_point(std::chrono::seconds(631065600LL + t));
}

// max is the highest value that counts as a reading. Passing 65534 or 254 drops the all-ones "no
// value" of the field and also ensures that the cast to T loses nothing.
template <class T>
std::optional<T> as(const std::optional<std::int64_t>& v, std::int64_t max) {
    if (!v || *v < 0 || *v > max) return std::nullopt;
    return static_cast<T>(*v);
}

std::optional<float> scaled(const std::optional<std::int64_t>& v, float scale) {
    if (!v || *v < 0) return std::nullopt;
    return static_cast<float>(static_cast<double>(*v) / scale);
}

}  // namespace

core::Result<Activity> read_activity(std::string_view bytes) {
    auto messages = read_messages(bytes);
    if (!messages) return core::Failure{messages.error()};
    Activity out;
    // When the timer stopped; the epoch while it runs (a plain value: GCC's flow analysis
    // takes an optional one for uninitialized).
    system_clock::time_point stopped_at{};
    bool stopped = false;
    for (const Message& m : messages.value()) {
        // Without a time a message can't be placed in the ride.
        if (!m.timestamp) continue;
        const auto at = from_fit_time(*m.timestamp);
        if (m.global == kRecord) {
            ActivityRecord r;
            r.at = at;
            r.power_w = as<std::uint16_t>(m.field(7), 65534);
            r.heart_rate_bpm = as<std::uint8_t>(m.field(3), 254);
            r.cadence_rpm = as<std::uint8_t>(m.field(4), 254);
            // The enhanced speed (73) where a device writes it, else the plain one.
            r.speed_mps = scaled(m.field(73) ? m.field(73) : m.field(6), 1000);
            r.distance_m = scaled(m.field(5), 100);
            if (out.records.size() >= kMaxRideSecs) {
                return core::Failure{"Not a ride file: more records than 24 hours of riding"};
            }
            out.records.push_back(r);
        } else if (m.global == kEvent && m.field(0) == kEventTimer) {
            const auto type = m.field(1);
            if (type == kEventStop || type == kEventStopAll || type == kEventStopDisable ||
                type == kEventStopDisableAll) {
                // A repeated stop keeps the first time: stops at 100 and 105 with a start at 160
                // make one pause from 100 to 160.
                if (!stopped) stopped_at = at;
                stopped = true;
            } else if (type == kEventStart && stopped) {
                // The start that opens a ride has no stop before it and makes no pause, nor does a
                // final stop with no start after it.
                if (at > stopped_at) out.pauses.push_back({stopped_at, at});
                stopped = false;
            }
        } else if (m.global == kLap) {
            ActivityLap lap;
            if (const auto start = as<std::uint32_t>(m.field(2), UINT32_MAX)) {
                lap.start = from_fit_time(*start);
            } else {
                // Without a start field, the lap message's own time stands in.
                lap.start = at;
            }
            lap.elapsed_secs = scaled(m.field(7), 1000).value_or(0);
            lap.timer_secs = scaled(m.field(8), 1000).value_or(0);
            out.laps.push_back(lap);
        } else if (m.global == kSession) {
            // 65535 is the format's "no value".
            out.total_ascent_m = as<std::uint16_t>(m.field(22), 65534);
            out.total_descent_m = as<std::uint16_t>(m.field(23), 65534);
        }
    }
    return out;
}

core::Result<Activity> read_activity_file(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return core::Failure{"Could not read " + path.string() + ": " + ec.message()};
    // Checked before reading, so that an oversized file is not loaded into memory.
    if (size > kMaxFileBytes) return core::Failure{"Not a ride file: larger than 64 MiB"};
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set but not end-of-file, so it is reported
    // here and not parsed as empty.
    if (!in.good() && !in.eof()) return core::Failure{"Could not read " + path.string()};
    return read_activity(bytes);
}

std::vector<core::SecondSample> riding_seconds(const Activity& activity) {
    std::vector<core::SecondSample> out;
    const auto& records = activity.records;
    out.reserve(records.size());
    // The pauses by start, with the latest end so far: whether any pause overlaps a record's
    // hold is then one search, not a walk of every pause for every record.
    std::vector<core::RidePause> pauses = activity.pauses;
    std::sort(pauses.begin(), pauses.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    std::vector<system_clock::time_point> latest_end(pauses.size());
    for (std::size_t k = 0; k < pauses.size(); ++k) {
        // For pauses 10 to 100 and 20 to 30, both entries are 100. A record at 50 is then still
        // seen as paused, which the second pause's own end of 30 would hide.
        latest_end[k] = k == 0 ? pauses[k].end : std::max(latest_end[k - 1], pauses[k].end);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ActivityRecord& r = records[i];
        // A missing reading becomes 0 and can't be told from a real 0 afterwards.
        const core::SecondSample s{static_cast<float>(r.power_w.value_or(0)),
                                   r.heart_rate_bpm.value_or(0)};
        // The last record has no successor to measure against and counts for one second.
        std::int64_t hold = 1;
        if (i + 1 < records.size()) {
            const auto next = records[i + 1].at;
            const auto gap = std::chrono::duration_cast<std::chrono::seconds>(next - r.at).count();
            // The pauses that start before `next`; one of them overlaps if it ends after r.at.
            const auto starting =
                std::partition_point(pauses.begin(), pauses.end(),
                                     [&](const core::RidePause& p) { return p.start < next; });
            const auto count = static_cast<std::size_t>(starting - pauses.begin());
            const bool paused = count > 0 && latest_end[count - 1] > r.at;
            // Records at 10 and 13 with no pause between give three samples, for 10, 11 and 12. A
            // gap of 20 seconds, or records sharing one time, leave the hold at one.
            if (!paused && gap > 1 && gap <= kLongestHoldSecs) hold = gap;
        }
        for (std::int64_t k = 0; k < hold; ++k) out.push_back(s);
    }
    return out;
}

}  // namespace pelmora::storage::fit
