// The windows of the update check and the About window.
#pragma once

namespace pelmora::app {
class PelmoraApp;
}

namespace pelmora::ui {

// The overlay of a required update, or the window offering an optional one.
void draw_update_prompts(app::PelmoraApp& app);
void draw_update_overlay(app::PelmoraApp& app);
void draw_update_available_window(app::PelmoraApp& app);
// Drawn only while `about_open` is set.
void draw_about_window(app::PelmoraApp& app);

}  // namespace pelmora::ui
