// The About window and the windows of the update check. Main thread only, inside a frame.
#pragma once

namespace pelmora::app {
class PelmoraApp;
class Viewport;
}  // namespace pelmora::app

namespace pelmora::ui {

// With an offer stored: the required-update modal over a black layer that takes every
// click (`update_blocking`), else the "Update available" window unless it was dismissed.
void draw_update_prompts(app::PelmoraApp& app, app::Viewport& viewport);
// Drawn only while `about_open` is set; its close control and "Close" clear it.
void draw_about_window(app::PelmoraApp& app);

}  // namespace pelmora::ui
