// The crash-safety copy of the ride in progress: the ride's checkpoints handed to the writer's
// thread, and at start the recovery of a ride the program never got to end. Main thread.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"
#include "storage/checkpoint_writer.hpp"
#include "storage/ride_files.hpp"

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

void PelmoraApp::write_checkpoint(storage::CheckpointBatch batch) {
    if (checkpoints_) checkpoints_->append(std::move(batch));
}

void PelmoraApp::recover_unfinished_ride() {
    checkpoints_ = std::make_shared<storage::CheckpointWriter>(
        storage::ride_checkpoint_path(config_location()));
    auto contents = storage::read_unfinished_ride(config_location());
    if (!contents) return;
    if (contents->ride && contents->ride->record.duration_secs >= kMinStoredRideSecs) {
        auto& [record, track] = *contents->ride;
        const bool in_history = std::any_of(rides.begin(), rides.end(),
                                            [&](const auto& r) { return r.id == record.id; });
        const bool has_file = std::filesystem::exists(storage::rides_folder(config_location()) /
                                                      storage::ride_file_name(record));
        if (in_history && has_file) {
            // Stored already: the program ended after storing it but before the checkpoint went.
            if (!contents->keep_file) checkpoints_->discard();
            return;
        }
        const std::string notice =
            fmt::format("Recovered an unfinished ride from {}", date_time_text(record.started_at));
        logging::info(kTarget, "{} ({} s)", notice, record.duration_secs);
        if (in_history) {
            // Only its file went missing (the last start could not write it).
            if (const auto file = storage::save_ride_file(config_location(), record, track)) {
                logging::info(kTarget, "Ride file saved: {}", file->string());
                if (!contents->keep_file) checkpoints_->discard();
            }
            return;
        }
        status_message = notice;
        recovered_ride_notice = notice;
        if (auto error = store_ride({std::move(record), std::move(track)}, has_file)) {
            status_message = fmt::format("Could not save the ride: {}", *error);
            return;
        }
        if (!contents->keep_file) checkpoints_->discard();
        return;
    }
    if (!contents->keep_file) checkpoints_->discard();
}

}  // namespace pelmora::app
