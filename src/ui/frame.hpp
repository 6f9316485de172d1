// One frame of the window: the model's steps with the interface drawn between them.
// Main thread only, inside a GUI frame.
#pragma once

namespace pelmora::app {
class PelmoraApp;
class Viewport;
}  // namespace pelmora::app

namespace pelmora::ui {

void draw_frame(app::PelmoraApp& app, app::Viewport& viewport);

}  // namespace pelmora::ui
