// The interface's look, installed once at start-up: fonts, dark colours, spacing and the
// sizes of the text styles.
#pragma once

#include "ui/fonts.hpp"

namespace pelmora::ui {

// Installs fonts, colours and spacing on the current GUI context. Does nothing without one.
void setup_theme();

// The text styles.
inline FontChoice heading_style() {
    return font_black(20);
}
inline FontChoice body_style() {
    return font_medium(14);
}
inline FontChoice button_style() {
    return font_medium(14);
}

}  // namespace pelmora::ui
