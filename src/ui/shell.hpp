// The frame around every page: the top bar, the ride bar on the ride screen, and the
// central panel with the current page.
#pragma once

namespace pelmora::app {
class PelmoraApp;
}  // namespace pelmora::app

namespace pelmora::ui {

void draw_shell(app::PelmoraApp& app);

}  // namespace pelmora::ui
