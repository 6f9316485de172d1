// The model's steps of one frame; `ui::draw_frame` calls them in their fixed order and draws
// between them.
#include "app/pelmora_app.hpp"
#include "core/countdown_tones.hpp"
#include "core/logging.hpp"

#include <fmt/format.h>

#include <cmath>

namespace pelmora::app {

void PelmoraApp::begin_frame(Viewport& viewport) {
    viewport_ = &viewport;
    // 1. Close request: save before anything else can go wrong.
    if (viewport.close_requested()) save_config();
    // 2. Update results; an offer that must be taken is shown even if the last was dismissed.
    if (updates_.take_results()) ui_.update_dismissed = false;
}

void PelmoraApp::take_events() {
    // 5. Device events (and the ride figures rebuilt meanwhile, and the uploads).
    auto news = devices_.take_events(env_.monotonic_now());
    for (auto& [role, device] : news.connected) riders_.remember(role, std::move(device));
    for (const auto& [role, device] : news.found) connect_as(role, device);
    if (news.status_line) show_status(std::move(*news.status_line));
    if (news.adapter_ready) {
        auto_reconnect_saved_devices();
        devices_.search_wanted();
    }
    if (news.repaint && viewport_) viewport_->request_repaint();
    log_.take_rebuilt();
    run_uploads();
}

void PelmoraApp::advance_ride() {
    // 7.-9. Frame time is taken every frame, so the first ride frame never sees a stale gap.
    const auto now = env_.monotonic_now();
    const double dt = ride_.frame_seconds(now);
    if (!session_active()) return;
    RideSession& ride = *ride_.session();

    devices_.send_all(ride.trainer_changed(sensors().trainer()));
    const auto step_before = ride.workout_step();
    auto commands = ride.tick(now, sensors().readings());
    if (core::countdown_tone_due(step_before, ride.workout_step())) {
        sound(core::SoundCue::countdown);
    }
    if (ride.route_ride()) {
        for (const auto& c : commands) {
            if (const auto* g = std::get_if<devices::command::SetGrade>(&c)) {
                logging::info("pelmora::app::routes", "Grade sent: {} %", g->hundredths / 100.0);
            }
        }
    }
    devices_.send_all(std::move(commands));
    if (ride.route_ride()) {
        // Each whole kilometre of a route in the log, for whoever follows the ride from outside.
        const auto km = static_cast<int>(ride.distance_m() / 1000.0f);
        if (km > route_km_logged_) {
            route_km_logged_ = km;
            logging::info("pelmora::app::routes", "Route: {} km ridden, grade {} %", km,
                          std::round(ride.grade_percent() * 10.0) / 10.0);
            if (const auto ghost = ride.route_ghost()) {
                logging::info("pelmora::app::routes", "Ghost: {} at {} m",
                              core::ghost_gap_text(ghost->gap_secs),
                              std::lround(ride.route_position_m()));
            }
        }
    }
    if (auto batch = ride.checkpoint_if_due(riders_.active())) ride_.checkpoint(std::move(*batch));
    // A finished workout ends here, and then the coach rests.
    if (ride.complete()) {
        const std::string name = ride.title();
        const bool route = ride.route_ride() != nullptr;
        show_status(finish_ride().value_or(route ? fmt::format("Route complete: {}", name)
                                                 : fmt::format("Workout complete: {}", name)));
        return;
    }
    const auto cue_before = ride.coach().shown_at;
    offer_coach_cue(ride.coach_step(now, dt, env_.wall_now(), riders_.active_max_hr_bpm()));
    if (ride.coach().message && ride.coach().shown_at != cue_before) sound(core::SoundCue::coach);
    if (viewport_) viewport_->request_repaint_after(std::chrono::milliseconds(250));
}

void PelmoraApp::end_frame() {
    // The pages are drawn: a page shown for the first time is logged, so that whoever drives
    // the program from outside clicks only what is there.
    if (ui_.shown_page != ui_.page) {
        ui_.shown_page = ui_.page;
        logging::info("pelmora::app", "Page shown: {}", page_name(ui_.page));
    }
    // 12. Profile edits are saved when the profile page is left.
    if (ui_.previous_page == Page::profile && ui_.page != Page::profile) profile_changed();
    ui_.previous_page = ui_.page;
}

}  // namespace pelmora::app
