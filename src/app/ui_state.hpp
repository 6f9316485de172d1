// What the interface is showing: the page, full screen, the About window, the workout chosen
// in the picker, a dismissed update offer. The pages read it and change it only through the
// model's operations. Plain value; main thread.
#pragma once

#include "app/page.hpp"

#include <cstddef>
#include <optional>

namespace pelmora::app {

struct UiState {
    Page page = Page::home;
    Page previous_page = Page::home;  // the page of the frame before
    bool fullscreen = false;
    bool about_open = false;
    std::optional<std::size_t> selected_workout;
    bool update_dismissed = false;
};

}  // namespace pelmora::app
