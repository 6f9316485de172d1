// What the interface is showing: the page, full screen, the About window, the workout chosen
// in the picker, a dismissed update offer, the status line. The pages read it and change it
// only through the model's operations. Plain value; main thread.
#pragma once

#include "app/page.hpp"
#include "app/ride/ride_summary.hpp"
#include "storage/rider_profile.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace pelmora::app {

struct UiState {
    Page page = Page::home;
    Page previous_page = Page::home;  // the page of the frame before
    std::optional<Page> shown_page;   // the page last drawn, for the log
    bool fullscreen = false;
    bool about_open = false;
    std::optional<std::size_t> selected_workout;
    std::optional<std::size_t> selected_route;
    bool update_dismissed = false;
    // The line under the top bar: what the last operation or device event said.
    std::optional<std::string> status_message;
    // "Recovered an unfinished ride from …": kept on the home page (the devices connecting
    // at start replace the status line) until the rider opens the history or rides again.
    std::optional<std::string> recovered_ride_notice;
    // "End ride?" asked from the ride bar, until the rider answers.
    bool end_ride_asked = false;
    // The ride that just ended, until the rider closes its summary.
    std::optional<RideSummary> ride_summary;
    // On a first start: the rider's name, FTP and weight as typed so far, until saved or
    // skipped.
    std::optional<storage::RiderProfile> welcome;
};

}  // namespace pelmora::app
