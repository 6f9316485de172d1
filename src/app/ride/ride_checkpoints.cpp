// The crash-safety copy of the ride in progress: the ride's checkpoints handed to the writer's
// thread, and at start the recovery of a ride the program never got to end. Main thread.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"
#include "storage/ride_checkpoint.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::checkpoints";

// "Dec 15, 2026 18:30" on the ride's own clock.
std::string date_time_text(const core::LocalDateTime& at) {
    const core::CivilDateTime c = core::civil(at);
    return fmt::format("{} {}, {} {:02}:{:02}", core::month_abbreviation(c.month), c.day, c.year,
                       c.hour, c.minute);
}

}  // namespace

void PelmoraApp::recover_unfinished_ride() {
    auto contents = storage::read_unfinished_ride(config_location());
    if (!contents) return;
    const auto done = [&] {
        if (!contents->keep_file) ride_.discard_checkpoint();
    };
    if (!contents->ride || contents->ride->record.duration_secs < kMinStoredRideSecs) return done();
    // A route ride's track keeps its places, descent and virtual-ride mark for the ride file.
    auto& record = contents->ride->record;
    auto& track = contents->ride->track;
    // Judged by the history's own record: it knows the file its ride was written to.
    if (const core::RideRecord* stored = log_.find(record.id)) {
        if (log_.has_file(*stored)) {
            // Stored already: the program ended after storing it but before the checkpoint went.
            return done();
        }
        // Only its file went missing (the last start could not write it).
        logging::info(kTarget, "Writing the missing ride file of the ride of {}",
                      date_time_text(record.started_at));
        if (!log_.write_missing_file(*stored, track)) done();
        return;
    }
    const std::string notice =
        fmt::format("Recovered an unfinished ride from {}", date_time_text(record.started_at));
    logging::info(kTarget, "{} ({} s)", notice, record.duration_secs);
    show_status(notice);
    ui_.recovered_ride_notice = notice;
    // A file it was written to by a start that could not store the rest is its own: the
    // ride's crash-safety copy names it.
    if (const auto stored = store_ride({std::move(record), std::move(track)}); stored.problem) {
        show_status(fmt::format("Could not save the ride: {}", *stored.problem));
        return;
    }
    done();
}

}  // namespace pelmora::app
