// One frame of the application, in its fixed order.
#include "app/pelmora_app.hpp"

#include "ui/shell.hpp"
#include "ui/update_prompts.hpp"

namespace pelmora::app {

void PelmoraApp::update(Viewport& viewport) {
    viewport_ = &viewport;
    // 1. Close request: save before anything else can go wrong.
    if (viewport.close_requested()) save_config();

    // 2. Update results.
    drain_update_results();

    // 3. Update prompts. A pending required update blocks the rest of the frame.
    if (update_offer) {
        if (update_blocking) ui::draw_update_overlay(*this);
        if (std::holds_alternative<update::Required>(update_status)) {
            ui::draw_about_window(*this);
            return;
        }
        if (!update_blocking && !update_dismissed) ui::draw_update_available_window(*this);
    }

    // 4. About window.
    ui::draw_about_window(*this);

    // 5. Device events.
    drain_device_events(viewport);

    // 6. Companion commands: once the companion bridge exists.

    // 7. Frame time, every frame, so the first ride frame never sees a stale gap.
    const auto now = env_.monotonic_now();
    const double dt = std::chrono::duration<double>(now - last_frame_at).count();
    last_frame_at = now;

    // 8.-9. Ride tick and coach. The tick ends a finished workout, and then the coach rests.
    if (session_active) {
        ride_tick(now, dt);
        if (session_active) coach_step(now, dt);
        viewport.request_repaint_after(std::chrono::milliseconds(250));
    }

    // 10. Live state for the companion.
    publish_companion_state();

    // 11. Drawing.
    ui::draw_shell(*this, viewport);

    // 12. Profile edits are saved when the profile page is left.
    if (previous_page == Page::profile && page != Page::profile) save_config();
    previous_page = page;
}

void PelmoraApp::request_repaint_soon() {
    if (viewport_) viewport_->request_repaint_after(std::chrono::milliseconds(33));
}

void PelmoraApp::drain_update_results() {
    while (auto result = update_rx.try_recv()) {
        update_check_in_flight = false;
        update_status = *result;
        if (const auto* offer = update::offer_of(update_status)) {
            update_offer = *offer;
            update_blocking = offer->required;
            if (update_blocking) update_dismissed = false;
        } else {
            update_offer.reset();
            update_blocking = false;
        }
    }
}

void PelmoraApp::drain_device_events(Viewport& viewport) {
    while (auto event = ble_events.try_recv()) handle_device_event(*event, viewport);
}

}  // namespace pelmora::app
