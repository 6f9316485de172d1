// The application's side of the companion link: what it publishes (live state every frame,
// the snapshot when riders or rides change, new rides and coach cues) and the commands it
// takes from the phone. Main thread only; every step does nothing without the link.
#include "app/pelmora_app.hpp"

#include "companion/bridge.hpp"
#include "core/hr_zones.hpp"
#include "core/link_token.hpp"
#include "core/local_date_time.hpp"
#include "core/logging.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace pelmora::app {
namespace {

// The values are matched to ProfileJson's members by position, so this order must follow their
// declaration; swapping two of compatible type would still compile and send wrong data.
companion::ProfileJson profile_json(const storage::RiderProfile& p) {
    return {p.id,        p.name, p.avatar_id,  p.ftp,       p.weight_kg,
            p.height_cm, p.sex,  p.birth_year, p.max_hr_bpm};
}

// The reply to one command, none when it changed nothing worth saying.
std::optional<std::string> execute(PelmoraApp& app, const companion::CompanionCommand& c) {
    namespace cmd = companion::command;
    // The variant holds one kind of command, so at most one branch runs. A branch that finds
    // nothing to do falls out of the chain to the empty reply at the end.
    if (std::holds_alternative<cmd::Pause>(c)) {
        if (app.companion_pause()) return "Ride paused";
    } else if (std::holds_alternative<cmd::Resume>(c)) {
        if (app.companion_resume()) return "Ride resumed";
    } else if (std::holds_alternative<cmd::Stop>(c)) {
        // A stop with no session in progress ends nothing and gets no reply, so clients are not
        // told of a stop that did not happen.
        if (app.session_active()) {
            app.end_workout_ride();
            return "Ride stopped";
        }
    } else if (std::holds_alternative<cmd::SkipInterval>(c)) {
        app.skip_interval();
        return "Skipped interval";
    } else if (const auto* h = std::get_if<cmd::ImportHealthProfile>(&c)) {
        // Each outcome listed here returns text, so the askers whose imports were merged in
        // run_companion_commands can be given the same answer as the last one.
        switch (app.apply_companion_profile(h->data)) {
            case HealthUpdateOutcome::Applied:
                return "Profile updated from iPhone Health";
            case HealthUpdateOutcome::Empty:
                return "No usable Health profile data received from iPhone";
            case HealthUpdateOutcome::Impossible:
                return std::string(kImpossibleProfileImport);
        }
    }
    // Also reached by kinds of command not tested above, such as AskPairing, which
    // run_companion_commands handles before it gets here.
    return std::nullopt;
}

// A frame runs at most this many; the rest wait for the next frames.
constexpr std::size_t kCommandsPerFrame = 20;

// Status lines that change the ride for everyone go to every client; other replies only to
// the client that asked.
bool reply_goes_to_all(const companion::CompanionCommand& c) {
    namespace cmd = companion::command;
    return std::holds_alternative<cmd::Pause>(c) || std::holds_alternative<cmd::Resume>(c) ||
           std::holds_alternative<cmd::Stop>(c);
}

bool is_profile_import(const companion::ClientCommand& c) {
    return std::holds_alternative<companion::command::ImportHealthProfile>(c.command);
}

}  // namespace

void PelmoraApp::start_companion() {
    // With the companion off, no token is made and no server is started, so bridge() stays null
    // and the other steps return early or skip the server.
    if (!riders_.config().companion_enabled) return;
    // Kept across starts, so a phone that opened the page's link once stays paired.
    if (!core::is_link_token(riders_.config().companion_link_token)) {
        // The token has to be in the config before start() below, which reads it from there. A
        // token that already passes the check is left alone and nothing is saved.
        riders_.edit().companion_link_token = core::new_link_token();
        save_config();
    }
    companion_.start(riders_.config().companion_paired_addresses,
                     riders_.config().companion_link_token);
}

std::optional<CompanionPageLink> PelmoraApp::companion_page_link() {
    return companion_.page_link(riders_.config().companion_link_token);
}

void PelmoraApp::new_companion_link() {
    // While the server is stopped the stored token stays as it is.
    if (!companion_.running()) return;
    riders_.edit().companion_link_token = core::new_link_token();
    save_config();
    // The server was handed its token when it started, so a change to the config alone would not
    // reach it. It is told after the save.
    companion_.bridge()->server().set_link_token(riders_.config().companion_link_token);
}

std::optional<std::string> PelmoraApp::companion_pairing_prompt() const {
    return companion_.pairing().current();
}

void PelmoraApp::allow_companion(const std::string& address) {
    logging::info("pelmora::app::companion", "The rider allowed {} to pair", address);
    // Takes the address out of the queue, so the prompt moves on to the next one waiting.
    companion_.pairing().drop(address);
    auto& paired = riders_.edit().companion_paired_addresses;
    // The stored list keeps each address once, and the config is written only when one was added.
    if (std::find(paired.begin(), paired.end(), address) == paired.end()) {
        paired.push_back(address);
        save_config();
    }
    // Done even when the address was already stored, because the running server has to be told
    // about the answer as well as the config.
    if (auto* bridge = companion_.bridge()) bridge->server().pair(address);
}

void PelmoraApp::deny_companion(const std::string& address) {
    // The refusal is remembered in the pairing state, where run_companion_commands looks it up
    // when the same address asks again.
    companion_.pairing().refuse(address);
    if (auto* bridge = companion_.bridge()) bridge->server().deny(address);
}

void PelmoraApp::forget_companion(const std::string& address) {
    // std::erase returns how many entries it removed, so forgetting an address that was not stored
    // writes no config.
    if (std::erase(riders_.edit().companion_paired_addresses, address) > 0) save_config();
    if (auto* bridge = companion_.bridge()) bridge->server().forget(address);
}

void PelmoraApp::run_companion_commands() {
    companion::CompanionBridge* bridge = companion_.bridge();
    if (!bridge) return;
    CompanionPairing& pairing = companion_.pairing();
    // Merging below works within this batch only: a run of imports split between two frames is
    // carried out once in each.
    const auto commands = bridge->drain_commands(kCommandsPerFrame);
    struct Reply {
        std::optional<std::uint64_t> to;  // none: every client
        std::string text;
    };
    // Replies are gathered while the commands run and sent after the loop, in the order they were
    // added.
    std::vector<Reply> replies;
    // Consecutive profile imports are one edit: the last counts, and each asker gets its
    // reply.
    std::vector<std::uint64_t> merged_askers;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto& c = commands[i];
        if (std::holds_alternative<companion::command::AskPairing>(c.command)) {
            // An address refused earlier is denied at once and does not enter the queue, so the
            // rider sees no second prompt for it.
            if (pairing.refused(c.address)) {
                bridge->server().deny(c.address);
            } else {
                pairing.ask(c.address);
            }
            continue;
        }
        // An import followed directly by another is not carried out; only its client is noted.
        // With imports from clients 3, 5 and 3 in a row, the first two are noted and the third is
        // applied, giving replies to 3, 5 and 3. The last command of a batch has no successor, so
        // it is always carried out.
        if (is_profile_import(c) && i + 1 < commands.size() && is_profile_import(commands[i + 1])) {
            merged_askers.push_back(c.client);
            continue;
        }
        auto reply = execute(*this, c.command);
        if (!reply) {
            // Without a reply there is nothing to pass on, and askers left in the list would get
            // the answer to some later command.
            merged_askers.clear();
            continue;
        }
        if (reply_goes_to_all(c.command)) {
            replies.push_back({std::nullopt, std::move(*reply)});
            continue;
        }
        // The exchange empties the list as it is read, so the next run of imports starts with no
        // askers. The text is copied here and may be moved only after this loop.
        for (const auto asker : std::exchange(merged_askers, {}))
            replies.push_back({asker, *reply});
        replies.push_back({c.client, std::move(*reply)});
    }
    for (auto& reply : replies) {
        auto text =
            companion::ServerMessage{companion::server::Status{std::move(reply.text)}}.to_json();
        // A message that could not be turned into JSON is skipped, and the replies after it are
        // still sent.
        if (!text) continue;
        if (reply.to) {
            bridge->server().send_to(*reply.to, std::move(*text));
        } else {
            bridge->server().broadcast(std::move(*text));
        }
    }
    // Asked after the commands have run, so edits they marked as due can go into this save. When
    // the last save is too recent the edit stays due, and a later frame's call writes it.
    if (companion_.saves().take(env_.monotonic_now())) save_config();
    // Runs after the loop so that an address queued in this batch is checked too: if the server no
    // longer lists it as waiting, it leaves the queue.
    pairing.keep_only(bridge->server().pairing_requests());
}

void PelmoraApp::publish_companion_state() {
    companion::CompanionBridge* bridge = companion_.bridge();
    if (!bridge) return;
    const storage::RiderProfile& profile = riders_.active();
    const SensorView& sensors = devices_.sensors();
    // The payload is built anew on each call, so a field not set below keeps its default and
    // nothing carries over from the frame before.
    companion::RideStatePayload s;
    s.screen = std::string(page_id(ui_.page));
    s.session_active = session_active();
    s.session_paused = session_paused();
    s.power_w = sensors.power_w;
    s.heart_rate_bpm = sensors.heart_rate_bpm;
    s.cadence_rpm = sensors.cadence_rpm;
    s.speed_kmh = sensors.speed_kmh;
    s.trainer_connected = sensors.trainer_connected();
    s.hr_connected = sensors.hr_connected();
    s.active_profile_name = profile.name;
    // A ride can be present without an active session. Its distance, elevation, time and workout
    // are still sent, while the targets and route values keep their defaults.
    if (const RideSession* r = ride()) {
        const std::uint64_t elapsed = r->elapsed_secs();
        s.distance_m = r->distance_m();
        s.elevation_m = r->elevation_m();
        s.elapsed_secs = elapsed;
        // Only a ride in progress asks anything of the trainer or the rider.
        if (session_active()) {
            s.target_power_w = r->target_power_w();
            s.target_hr_zone = r->target_hr_zone();
            s.w_prime_balance_pct = r->w_prime_percent();
            if (const RouteRide* route = r->route_ride(); route && route->course) {
                s.route_grade_pct = r->grade_percent();
                // Held at zero once the position passes the end: on a 10000 m course, position
                // 10004 gives 0, not -4.
                s.route_to_go_m = static_cast<float>(
                    std::max(0.0, route->course->length_m() - r->route_position_m()));
                // Replaces the sensor speed set above, so this has to come later. 10 m/s is sent
                // as 36 km/h.
                s.speed_kmh = static_cast<float>(r->route_speed_mps() * 3.6);
                if (const auto ghost = r->route_ghost()) {
                    s.route_ghost_gap_s = static_cast<float>(ghost->gap_secs);
                }
            }
        }
        if (const core::Workout* w = r->workout()) {
            s.workout_name = w->name;
            // The workout's position, which a skip moves past what was ridden.
            const auto at = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                r->workout_position_secs(), std::numeric_limits<std::uint32_t>::max()));
            // No index means the position lies in no segment, and the label and remaining time
            // stay unset.
            if (const auto index = core::segment_index_at(*w, at)) {
                const core::WorkoutSegment& segment = w->segments[*index];
                // For a segment starting at 300 s and lasting 120 s, position 390 leaves 300 + 120
                // - 390 = 30 s. The sum is made in 64 bits so that it cannot wrap before the
                // subtraction.
                s.workout_segment = segment.label;
                // Within the segment: what is left fits its duration.
                s.workout_segment_remaining_secs = static_cast<std::uint32_t>(
                    std::uint64_t{segment.start_secs} + segment.duration_secs - at);
            }
        }
    }
    const auto max_hr = riders_.max_hr_bpm(profile);
    // Zone number and name are set together or not at all, depending on whether the heart rate and
    // the rider's maximum give a zone.
    if (const auto zone = core::hr_zone_of(sensors.heart_rate_bpm, max_hr)) {
        s.hr_zone = static_cast<std::uint8_t>(*zone);
        s.hr_zone_name = std::string(core::hr_zone_name(*zone));
    }
    bridge->server().update_ride_state({companion::server::RideState{std::move(s)}});
}

void PelmoraApp::publish_companion_sync() {
    // Counted before the server check, so the count goes up even when there is no server to send
    // to.
    companion_.count_sync();
    companion::CompanionBridge* bridge = companion_.bridge();
    if (!bridge) return;
    companion::SyncPayload data;
    data.active_profile_id = riders_.config().active_profile_id;
    // The whole set of profiles and rides is converted on each call, so the cost grows with the
    // log.
    for (const auto& p : riders_.config().profiles) data.profiles.push_back(profile_json(p));
    for (const auto& r : log_.rides()) data.rides.push_back(companion::RideRecordJson::from(r));
    bridge->server().update_sync({companion::server::Sync{std::move(data)}});
}

void PelmoraApp::announce_ride_added(const core::RideRecord& ride) {
    if (companion::CompanionBridge* bridge = companion_.bridge()) {
        const companion::ServerMessage message{
            companion::server::RideAdded{companion::RideRecordJson::from(ride)}};
        // Clients are sent the single ride first and the full snapshot after it.
        if (auto text = message.to_json()) bridge->server().broadcast(std::move(*text));
    }
    // The snapshot is read from the log, so the ride must already be there when this method is
    // called, or the snapshot will lack it.
    publish_companion_sync();
}

void PelmoraApp::offer_coach_cue(const std::optional<core::CoachCue>& cue) {
    companion::CompanionBridge* bridge = companion_.bridge();
    if (!bridge) return;
    std::optional<std::pair<std::string, std::string>> offered;
    // Without a cue the empty value is still passed on, so the bridge also hears when there is
    // nothing to show.
    if (cue) offered.emplace(cue->message, std::string(core::tone_text(cue->tone)));
    bridge->maybe_broadcast_coach(offered);
}

}  // namespace pelmora::app
