#include "ui/frame.hpp"

#include "app/pelmora_app.hpp"
#include "ui/pages.hpp"
#include "ui/pairing_prompt.hpp"
#include "ui/shell.hpp"
#include "ui/update_prompts.hpp"

namespace pelmora::ui {
namespace {

void draw_overlay(app::PelmoraApp& app, app::Viewport& viewport, app::Overlay overlay) {
    if (!app.overlay_open(overlay)) return;
    switch (overlay) {
        case app::Overlay::update_offer:
        case app::Overlay::update_required:
            return draw_update_prompts(app, viewport);
        case app::Overlay::about:
            return draw_about_window(app);
        case app::Overlay::end_ride_question:
            return draw_end_ride_question(app);
        case app::Overlay::ride_summary:
            return draw_ride_summary(app);
        case app::Overlay::ramp_result:
            return draw_ramp_result(app);
        case app::Overlay::pairing_prompt:
            return draw_pairing_prompt(app);
    }
}

}  // namespace

void draw_frame(app::PelmoraApp& app, app::Viewport& viewport) {
    // 1.-2. The close request and the update check's results.
    app.begin_frame(viewport);
    // 3. Update prompts; a pending required update blocks the rest of the frame.
    if (app.overlay_open(app::Overlay::update_required)) {
        draw_overlay(app, viewport, app::Overlay::update_required);
    } else {
        draw_overlay(app, viewport, app::Overlay::update_offer);
    }
    // 4. The About window.
    draw_overlay(app, viewport, app::Overlay::about);
    if (app.update_blocks()) return;
    // 5.-10. Device events, the phone's commands, the ride and what the phone is told.
    app.take_events();
    app.run_companion_commands();
    app.advance_ride();
    app.publish_companion_state();
    // 11. The pages, and what is drawn over them.
    draw_shell(app);
    // The summary before the question: one opened by this frame's answer shows from the next,
    // so the click or key that ended the ride does not also close it.
    draw_overlay(app, viewport, app::Overlay::ride_summary);
    draw_overlay(app, viewport, app::Overlay::end_ride_question);
    draw_overlay(app, viewport, app::Overlay::ramp_result);
    draw_overlay(app, viewport, app::Overlay::pairing_prompt);
    // 12. Profile edits are saved when the profile page was left.
    app.end_frame();
}

}  // namespace pelmora::ui
