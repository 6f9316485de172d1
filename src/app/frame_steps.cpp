// One frame of the application, in its fixed order, with the interface's drawing in between.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"

#include <fmt/format.h>

namespace pelmora::app {
namespace {

void draw(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

void PelmoraApp::frame(Viewport& viewport, const FrameDrawing& drawing) {
    viewport_ = &viewport;
    // 1. Close request: save before anything else can go wrong.
    if (viewport.close_requested()) save_config();

    // 2. Update results; an offer that must be taken is shown even if the last was dismissed.
    if (updates.take_results()) ui_.update_dismissed = false;

    // 3. Update prompts. A pending required update blocks the rest of the frame.
    draw(drawing.update_prompts);
    if (updates.required_pending()) {
        draw(drawing.about_window);
        return;
    }

    // 4. About window.
    draw(drawing.about_window);

    // 5. Device events (and the ride figures rebuilt meanwhile).
    drain_device_events();
    analyses_->take_rebuilt();
    run_intervals();

    // 6. Companion commands and their replies.
    run_companion_commands();

    // 7.-9. Frame time, the ride tick and the coach.
    advance_ride();

    // 10. Live state for the companion.
    publish_companion_state();

    // 11. Drawing. A page drawn for the first time is logged once it is on screen, so that
    // whoever drives the program from outside clicks only what is there.
    draw(drawing.pages);
    if (drawing.pages && shown_page_ != ui_.page) {
        shown_page_ = ui_.page;
        logging::info("pelmora::app", "Page shown: {}", page_name(ui_.page));
    }

    // 12. Profile edits are saved when the profile page is left.
    save_after_leaving_profile();
    if (ui_.page == Page::history) recovered_ride_notice.reset();
}

void PelmoraApp::run_intervals() {
    if (intervals_->step(config.profiles)) save_config();
    // A queued ride's next attempt needs a frame even when nothing else happens.
    // (A ride due now either went out above or waits for its rider's key.)
    if (intervals_->upload_in_flight() || !viewport_) return;
    if (const auto due = intervals_->next_due_in(config.profiles);
        due && *due > std::chrono::milliseconds(0)) {
        viewport_->request_repaint_after(*due);
    }
}

void PelmoraApp::advance_ride() {
    // Frame time is taken every frame, so the first ride frame never sees a stale gap.
    const auto now = env_.monotonic_now();
    const double dt = std::chrono::duration<double>(now - last_frame_at_).count();
    last_frame_at_ = now;
    if (!session_active()) return;

    send_all(ride_->trainer_changed(sensors.trainer()));
    send_all(ride_->tick(now, sensors.readings()));
    if (auto batch = ride_->checkpoint_if_due(config.active_profile())) {
        write_checkpoint(std::move(*batch));
    }
    // A finished workout ends here, and then the coach rests.
    if (ride_->complete()) {
        const std::string name = ride_->title();
        status_message = finish_ride().value_or(fmt::format("Workout complete: {}", name));
        return;
    }
    const auto wall = env_.wall_now();
    const auto max_hr = config.active_profile().effective_max_hr_bpm(core::local_year_at(wall));
    offer_coach_cue(ride_->coach_step(now, dt, wall, max_hr));
    if (viewport_) viewport_->request_repaint_after(std::chrono::milliseconds(250));
}

void PelmoraApp::save_after_leaving_profile() {
    if (ui_.previous_page == Page::profile && ui_.page != Page::profile) {
        save_config();
        publish_companion_sync();
    }
    ui_.previous_page = ui_.page;
}

void PelmoraApp::request_repaint_soon() {
    if (viewport_) viewport_->request_repaint_after(std::chrono::milliseconds(33));
}

void PelmoraApp::drain_device_events() {
    while (auto event = ble_events.try_recv()) handle_device_event(*event);
    sensors.expire(env_.monotonic_now());
}

}  // namespace pelmora::app
