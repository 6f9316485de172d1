#include "storage/ride_history.hpp"
#include "storage/private_files.hpp"

#include "core/logging.hpp"
#include "storage/atomic_file.hpp"
#include "storage/careful_save.hpp"
#include "storage/json_reader.hpp"
#include "storage/ride_record_json.hpp"

#include <optional>
#include <string_view>
#include <utility>

namespace pelmora::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "pelmora::storage::ride_history";

fs::path history_path(const ConfigLocation& location) {
    return config_dir(location) / kRideHistoryFileName;
}

constexpr FileKind kHistoryFile{kTarget, "ride history"};

// The records of a history file's text: none when it is not a JSON list; records that cannot
// be read are counted, not kept.
struct ParsedHistory {
    std::optional<std::vector<core::RideRecord>> rides;
    std::size_t skipped = 0;
};

ParsedHistory parse_history(std::string_view text) {
    ParsedHistory out;
    const auto value = json::parse(text);
    if (!value || !value->is_array()) return out;
    out.rides.emplace();
    out.rides->reserve(value->size());
    for (const json::Json& item : *value) {
        if (auto ride = ride_record_from_json(item)) {
            out.rides->push_back(std::move(*ride));
        } else {
            ++out.skipped;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> save_ride_history(const ConfigLocation& location,
                                             const std::vector<core::RideRecord>& rides) {
    const fs::path path = history_path(location);
    std::error_code ec;
    create_private_directories(path.parent_path(), ec);
    // A file with rides that could not be read (or none at all) is replaced only once a copy of
    // it exists: the copy is all that is left of those rides. On failure the rides stay in
    // memory for this run, and the caller says so.
    const CarefulSave saved = save_keeping_unusable(
        path, location.hooks, kHistoryFile,
        [](std::string_view text) {
            const ParsedHistory parsed = parse_history(text);
            return parsed.rides && parsed.skipped == 0;
        },
        [&rides] {
            json::Json list = json::Json::array();
            for (const core::RideRecord& ride : rides) list.push_back(to_json(ride));
            return json::dump_pretty(list);
        });
    switch (saved.outcome) {
        case SaveOutcome::Written:
            return std::nullopt;
        case SaveOutcome::Refused:
            return "could not keep a copy of the unreadable ride history: " + saved.error;
        case SaveOutcome::WriteFailed:
            break;
    }
    return saved.error;
}

std::vector<core::RideRecord> load_ride_history(const ConfigLocation& location,
                                                const RiderProfile& active_profile) {
    const fs::path path = history_path(location);
    const FileRead read = read_text_file(path);
    if (read.status == ReadStatus::Missing) return {};
    if (read.status == ReadStatus::Failed) {
        logging::warn(kTarget, "Could not read ride history at {}: {}", path.string(), read.error);
        (void)keep_unusable_file(path, location.hooks, kHistoryFile);
        return {};
    }
    ParsedHistory parsed = parse_history(read.bytes);
    if (!parsed.rides) {
        logging::warn(kTarget, "Could not parse ride history at {}", path.string());
        (void)keep_unusable_file(path, location.hooks, kHistoryFile);
        return {};
    }

    std::vector<core::RideRecord> rides = std::move(*parsed.rides);
    bool may_rewrite = true;
    if (parsed.skipped > 0) {
        logging::warn(kTarget, "Skipped {} unreadable rides in {}", parsed.skipped, path.string());
        may_rewrite = keep_unusable_file(path, location.hooks, kHistoryFile);
    }

    bool changed = false;
    for (core::RideRecord& ride : rides) {
        if (!ride.profile_id.empty()) continue;
        ride.profile_id = active_profile.id;
        ride.profile_name = active_profile.name;
        changed = true;
    }
    // Without a kept copy, rewriting now would drop the skipped rides for good.
    if (changed && may_rewrite) save_ride_history(location, rides);
    return rides;
}

void add_newest_ride(std::vector<core::RideRecord>& rides, core::RideRecord ride) {
    rides.insert(rides.begin(), std::move(ride));
    if (rides.size() > kRideHistoryLimit) rides.resize(kRideHistoryLimit);
}

}  // namespace pelmora::storage
