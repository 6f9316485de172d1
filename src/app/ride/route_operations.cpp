// The model's side of routes: the ride setup page's list, its selection and Refresh, the
// trainer difficulty kept in config.json, and starting a route ride. Main thread.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"
#include "core/route/speed_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pelmora::app {
namespace {

// Keeps the chosen route as an index into a list that is read on another thread and replaced as a
// whole. A finished reading is taken over when the list is asked for, and an index past its end is
// then dropped. Starting a ride waits for the reading, checks the index again and hands course,
// difficulty, mass and ghost to the new session.
constexpr std::string_view kTarget = "pelmora::app::routes";

}  // namespace

const storage::RouteList& PelmoraApp::routes() {
    if (routes_.poll()) {
        const auto& list = routes_.list();
        logging::info(kTarget, "Routes loaded: {} ({} skipped)", list.routes.size(),
                      list.skipped.size());
        if (ui_.selected_route && *ui_.selected_route >= list.routes.size()) {
            ui_.selected_route.reset();
        }
    }
    return routes_.list();
}

void PelmoraApp::reload_routes() {
    routes_.reload();
}

void PelmoraApp::select_route(std::optional<std::size_t> index) {
    // Reads the list without polling, so the index is checked against the routes already taken
    // over, not a reading that has just finished.
    const auto& list = routes_.list().routes;
    if (index && *index >= list.size()) index.reset();
    if (ui_.selected_route != index && index) {
        logging::info(kTarget, "Route selected: {}", list[*index].course->route.name);
    }
    ui_.selected_route = index;
}

int PelmoraApp::route_difficulty_pct() const {
    return config().route_difficulty_pct.value_or(kDefaultDifficultyPct);
}

void PelmoraApp::set_route_difficulty(int percent) {
    const auto pct = static_cast<std::uint8_t>(std::clamp(percent, 0, 100));
    if (route_difficulty_pct() != pct) {
        riders_.edit().route_difficulty_pct = pct;
        riders_.save();
    }
    // Mid-ride the trainer gets the new grade at once.
    if (session_active() && ride_.session()->route_ride()) {
        // Sent even when the percentage is unchanged; only the save above depends on a change.
        devices_.send_all(ride_.session()->set_difficulty(pct));
    }
}

void PelmoraApp::start_route_ride() {
    // The wait takes the finished list itself, so the poll inside the next call finds nothing and
    // skips its reset of the index. The range check below therefore has to stand on its own.
    routes_.wait();
    const auto& list = routes();
    if (!ui_.selected_route || *ui_.selected_route >= list.routes.size()) {
        show_status("Select a route first");
        return;
    }
    const auto& entry = list.routes[*ui_.selected_route];
    const auto& rider = riders_.active();
    const double mass = static_cast<double>(rider.weight_kg) +
                        static_cast<double>(rider.bike_weight_kg.value_or(core::kDefaultBikeKg));
    const std::string name = entry.course->route.name;
    ui_.selected_workout.reset();
    auto ghost =
        log_.fastest_route_ride(rider.id, entry.course->profile.digest, entry.course->length_m());
    if (!ghost.empty()) {
        // Splits are seconds at every 100 m, so the last one is the time at size times 100: 52
        // splits reach 5200 m.
        logging::info(kTarget, "Ghost: racing an earlier ride of {} ({} s to {} m)", name,
                      std::lround(ghost.back()),
                      std::lround(core::kGhostStepM * static_cast<double>(ghost.size())));
    }
    // The ride shares ownership of the course, so a later reload cannot take it away mid-ride.
    begin_ride(RouteRide{entry.course, route_difficulty_pct(), mass, std::move(ghost)}, name);
    // The logger fills plain fields with the shortest exact number: rounded here to what reads.
    logging::info(kTarget, "Route ride: {} ({} m, {} m up, {} kg, difficulty {} %)", name,
                  std::lround(entry.course->length_m()),
                  std::lround(entry.course->profile.ascent_m), std::round(mass * 10.0) / 10.0,
                  route_difficulty_pct());
    show_status(fmt::format("Route started: {}", name));
}

}  // namespace pelmora::app
