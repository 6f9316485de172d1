/*
 * Maps a page to one of two string literals, so the returned views stay valid for the whole run.
 * Ids are shared between some pages and can't be turned back into a page; names differ for each.
 * Neither switch has a default, which lets compiler warnings point out a page added without a
 * case.
 */
#include "app/page.hpp"

namespace pelmora::app {

std::string_view page_id(Page page) {
    switch (page) {
        case Page::home:
            return "welcome";
        case Page::ride_setup:
        case Page::workout_builder:
            return "ride_setup";
        case Page::riding:
            return "riding";
        case Page::history:
        case Page::ride_detail:
            return "history";
        case Page::profile:
            return "profile";
        case Page::settings:
            return "settings";
    }
    // Reached only by a value outside the enumerators, which counts as home.
    return "welcome";
}

std::string_view page_name(Page page) {
    switch (page) {
        case Page::home:
            return "home";
        case Page::ride_setup:
            return "ride setup";
        case Page::workout_builder:
            return "workout builder";
        case Page::riding:
            return "riding";
        case Page::history:
            return "history";
        case Page::ride_detail:
            return "ride detail";
        case Page::profile:
            return "profile";
        case Page::settings:
            return "settings";
    }
    return "home";
}

}  // namespace pelmora::app
