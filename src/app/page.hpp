// The pages of the window, and the names the companion's `screen` values give them.
#pragma once

#include <string_view>

namespace pelmora::app {

enum class Page {
    home,
    ride_setup,
    workout_builder,
    riding,
    history,
    ride_detail,
    profile,
    settings
};

// The companion's name of the page; the phone knows the home page as "welcome", an opened ride
// as part of the history and the workout builder as part of the ride setup.
std::string_view page_id(Page page);

// The page as the log names it ("ride setup").
std::string_view page_name(Page page);

}  // namespace pelmora::app
