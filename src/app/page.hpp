// The pages of the window, the names the companion's `screen` values give them, and the
// windows drawn over the pages.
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

// The windows over the pages, each open while the model says so (`PelmoraApp::overlay_open`):
// the update offer and the required update (drawn before the rest), About, the question
// before a ride ends and its summary after, the ramp test's result and the phone's pairing
// prompt (drawn over the pages).
enum class Overlay {
    update_offer,
    update_required,
    about,
    end_ride_question,
    ride_summary,
    ramp_result,
    pairing_prompt
};

// The companion's name of the page; the phone knows the home page as "welcome", an opened ride
// as part of the history and the workout builder as part of the ride setup.
std::string_view page_id(Page page);

// The page as the log names it ("ride setup").
std::string_view page_name(Page page);

}  // namespace pelmora::app
