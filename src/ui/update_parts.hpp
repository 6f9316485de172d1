// Pieces the About window and the update windows share. Main thread only, inside a window.
#pragma once

#include "ui/fonts.hpp"

#include <string_view>

namespace pelmora::app {
class PelmoraApp;
}

namespace pelmora::ui {

// "Download Update": opens the offer's link; `download_note` tells how that went.
void download_button(app::PelmoraApp& app, const FontChoice& font);
// The spinner and "Checking for updates…"; keeps frames coming while it shows.
void check_row(app::PelmoraApp& app);
// `download_note`, when set, wrapped at `width`.
void download_note_line(const app::PelmoraApp& app, float width);
// Records a window's title where its title bar is, so tests can find it by its text.
void note_window_title(std::string_view title);

}  // namespace pelmora::ui
