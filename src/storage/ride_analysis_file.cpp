/*
 * Turns ride analyses into one versioned JSON object and back, and loads and saves that object as
 * a file in the configuration folder. Loading is all or nothing: a bad field in one ride makes the
 * whole file unusable and asks for a rebuild, except for route splits, which are dropped for that
 * ride alone. Saving hands the same parser to the careful save as its test of the file on disk.
 * to_json and from_json have only key names and array positions in common, so they must change
 * together.
 */
#include "storage/ride_analysis_file.hpp"
#include "storage/private_files.hpp"

#include "core/logging.hpp"
#include "storage/atomic_file.hpp"
#include "storage/careful_save.hpp"
#include "storage/json_reader.hpp"

#include <algorithm>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kTarget = "pelmora::storage::ride_analysis";
// parse accepts this number and no other, so raising it turns every file already written into one
// to rebuild. Fields added without raising it must be optional in from_json.
constexpr std::uint32_t kVersion = 1;

fs::path analysis_path(const ConfigLocation& location) {
    return config_dir(location) / kRideAnalysisFileName;
}

// The key stays in the object, with null, when there is no value.
template <class T>
json::Json optional_number(const std::optional<T>& v) {
    return v ? json::Json(*v) : json::Json(nullptr);
}

json::Json to_json(const core::RideAnalysis& a) {
    const core::RideMetrics& m = a.metrics;
    json::Json curve = json::Json::array();
    // Each point becomes a plain array such as [60, 250.0], seconds before watts. from_json reads
    // by position, so the order here is part of the format.
    for (const core::CurvePoint& p : a.power_curve) curve.push_back({p.secs, p.watts});
    json::Json target = json::Json::array();
    for (const core::TargetRun& r : a.target) target.push_back({r.start_secs, r.secs, r.watts});
    json::Json out{
        {"file", a.file},
        {"ftp", a.ftp},
        {"riding_secs", m.riding_secs},
        {"avg_power_w", m.avg_power_w},
        {"normalized_power_w", m.normalized_power_w},
        {"intensity_factor", optional_number(m.intensity_factor)},
        {"training_stress", optional_number(m.training_stress)},
        {"work_kj", m.work_kj},
        {"variability_index", optional_number(m.variability_index)},
        {"efficiency_factor", optional_number(m.efficiency_factor)},
        {"power_zone_secs", m.secs_in_power_zone},
        {"hr_zone_secs", m.secs_in_hr_zone},
        {"power_curve", std::move(curve)},
        {"target", std::move(target)},
    };
    // Unlike the optional metrics above, w_prime and route get no key at all when the ride has
    // none.
    if (a.w_prime) {
        const core::WPrimeSummary& s = a.w_prime->summary;
        json::Json matches = json::Json::array();
        for (const core::WPrimeMatch& m : s.matches) {
            matches.push_back({m.start_secs, m.secs, m.joules});
        }
        out["w_prime"] = json::Json{
            {"cp_watts", a.w_prime->critical_power.cp_watts},
            {"w_prime_joules", a.w_prime->critical_power.w_prime_joules},
            {"lowest_joules", s.lowest_joules},
            {"lowest_at_secs", s.lowest_at_secs},
            {"matches", std::move(matches)},
        };
    }
    if (a.route)
        out["route"] = json::Json{{"digest", a.route->digest}, {"splits", a.route->splits}};
    return out;
}

// Only lowercase hex digits count: "00ff00ff00ff00ff" passes, while the same text in capitals, or
// with 15 digits, does not.
bool is_digest(std::string_view text) {
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A ride's route and splits; a ghost that cannot be one is dropped alone (the ride's other
// figures stay), and a long list is refused before it is held.
std::optional<core::RouteGhost> read_route_ghost(const std::string& id, const json::Json& value) {
    // Everything thrown in here is caught below, so from_json goes on with no route instead of
    // failing the whole file.
    try {
        const json::Json& o = json::object(value, "route");
        core::RouteGhost ghost;
        ghost.digest = json::to_string(json::required(o, "digest"));
        const json::Json& splits = json::required(o, "splits");
        if (!is_digest(ghost.digest) || !splits.is_array() ||
            splits.size() > core::kMaxGhostSplits) {
            throw json::ReadError("invalid route splits");
        }
        ghost.splits.reserve(splits.size());
        for (const json::Json& s : splits) ghost.splits.push_back(json::to_f32(s));
        // This check needs the finished list of floats, so it runs after the conversion; the size
        // and digest checks come before it.
        if (!core::plausible_splits(ghost.splits)) throw json::ReadError("invalid route splits");
        return ghost;
    } catch (const std::exception& e) {
        logging::warn(kTarget, "Ride {}: route splits left out ({})", id, e.what());
        return std::nullopt;
    }
}

// Nothing here catches what it throws, so a bad W′ balance, unlike a bad route, makes parse give
// up on the whole file.
core::RideWPrime read_w_prime(const json::Json& value) {
    const json::Json& o = json::object(value, "W\u2032 balance");
    core::RideWPrime w;
    w.critical_power.cp_watts = json::to_u16(json::required(o, "cp_watts"));
    w.critical_power.w_prime_joules = json::to_u32(json::required(o, "w_prime_joules"));
    w.summary.lowest_joules = json::to_f32(json::required(o, "lowest_joules"));
    w.summary.lowest_at_secs = json::to_u32(json::required(o, "lowest_at_secs"));
    const json::Json& matches = json::required(o, "matches");
    if (!matches.is_array()) throw json::ReadError("invalid match list");
    for (const json::Json& m : matches) {
        if (!m.is_array() || m.size() != 3) throw json::ReadError("invalid match");
        w.summary.matches.push_back({json::to_u32(m[0]), json::to_u32(m[1]), json::to_f32(m[2])});
    }
    return w;
}

// The list must hold exactly N entries. With N = 5, a list of four or six throws instead of being
// padded or cut, since a figure could otherwise land in the wrong zone.
template <std::size_t N>
std::array<std::uint32_t, N> zone_secs(const json::Json& value) {
    if (!value.is_array() || value.size() != N) throw json::ReadError("invalid zone list");
    std::array<std::uint32_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = json::to_u32(value[i]);
    return out;
}

// Builds one ride from its entry under "rides"; the id comes from the key, as to_json does not
// write it into the entry. Keys this method does not know are passed over, so they are gone after
// the next save.
core::RideAnalysis from_json(std::string id, const json::Json& value) {
    const json::Json& o = json::object(value, "ride analysis");
    core::RideAnalysis a;
    // The id is moved from here, so later steps must use a.ride_id, as the route reader's call
    // does.
    a.ride_id = std::move(id);
    a.file = json::to_string(json::required(o, "file"));
    a.ftp = json::to_u16(json::required(o, "ftp"));
    core::RideMetrics& m = a.metrics;
    m.riding_secs = json::to_u32(json::required(o, "riding_secs"));
    m.avg_power_w = json::to_f32(json::required(o, "avg_power_w"));
    m.normalized_power_w = json::to_f32(json::required(o, "normalized_power_w"));
    m.intensity_factor = json::optional_field(o, "intensity_factor", json::to_f32);
    m.training_stress = json::optional_field(o, "training_stress", json::to_f32);
    m.work_kj = json::to_f32(json::required(o, "work_kj"));
    m.variability_index = json::optional_field(o, "variability_index", json::to_f32);
    m.efficiency_factor = json::optional_field(o, "efficiency_factor", json::to_f32);
    m.secs_in_power_zone = zone_secs<core::kPowerZones>(json::required(o, "power_zone_secs"));
    m.secs_in_hr_zone = zone_secs<5>(json::required(o, "hr_zone_secs"));
    const json::Json& curve = json::required(o, "power_curve");
    if (!curve.is_array()) throw json::ReadError("invalid power curve");
    for (const json::Json& p : curve) {
        if (!p.is_array() || p.size() != 2) throw json::ReadError("invalid power curve point");
        a.power_curve.push_back({json::to_u32(p[0]), json::to_f32(p[1])});
    }
    // Files written before targets were kept have none.
    if (const json::Json* target = json::find(o, "target")) {
        if (!target->is_array()) throw json::ReadError("invalid target list");
        for (const json::Json& r : *target) {
            if (!r.is_array() || r.size() != 3) throw json::ReadError("invalid target run");
            a.target.push_back({json::to_u32(r[0]), json::to_u32(r[1]), json::to_u16(r[2])});
        }
    }
    // Files written before the W′ balance was kept have none.
    a.w_prime = json::optional_field(o, "w_prime", read_w_prime);
    // Files written before routes were raced again have none.
    if (const json::Json* route = json::find(o, "route"); route && !route->is_null()) {
        a.route = read_route_ghost(a.ride_id, *route);
    }
    return a;
}

// Bad JSON, another version and a bad field all give nullopt, and the rides already read into the
// map are thrown away with it. The version is checked before the rides, so entries of another
// format are not interpreted.
std::optional<RideAnalyses> parse(std::string_view text) {
    const auto value = json::parse(text);
    if (!value) return std::nullopt;
    try {
        const json::Json& root = json::object(*value, "ride analysis file");
        if (json::to_u32(json::required(root, "version")) != kVersion) return std::nullopt;
        const json::Json& rides = json::object(json::required(root, "rides"), "rides");
        RideAnalyses out;
        for (const auto& [id, entry] : rides.items()) out.emplace(id, from_json(id, entry));
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

LoadedAnalyses load_ride_analyses(const ConfigLocation& location) {
    const fs::path path = analysis_path(location);
    std::error_code ec;
    // A missing file is normal, as on a first start, so it asks for a rebuild without a warning.
    if (!fs::exists(path, ec)) return {{}, true};
    const auto bytes = read_bytes(path);
    // A file that cannot be read and one that cannot be parsed take the same path from here on.
    auto parsed = bytes ? parse(*bytes) : std::nullopt;
    if (!parsed) {
        // Figures only: rebuilt from the ride files. The next save keeps a copy first.
        logging::warn(kTarget, "Could not read {}; rebuilding it from the ride files",
                      path.string());
        return {{}, true};
    }
    return {std::move(*parsed), false};
}

std::optional<std::string> save_ride_analyses(const ConfigLocation& location,
                                              const RideAnalyses& rides) {
    const fs::path path = analysis_path(location);
    std::error_code ec;
    create_private_directories(path.parent_path(), ec);
    const CarefulSave saved = save_keeping_unusable(
        path, location.hooks, {kTarget, "ride analysis"},
        [](std::string_view text) { return parse(text).has_value(); },
        [&rides] {
            json::Json list = json::Json::object();
            // The map is sorted by id and Json keeps the order of insertion, so the same rides
            // give the same text on every save.
            for (const auto& [id, a] : rides) list[id] = to_json(a);
            const json::Json root{{"version", kVersion}, {"rides", std::move(list)}};
            return json::dump_pretty(root);
        });
    if (saved.outcome == SaveOutcome::Written) return std::nullopt;
    return saved.error;
}

}  // namespace pelmora::storage
