// The crash-safety copy of the ride in progress: a checkpoint every half minute of riding
// (and at each pause) appended by the checkpoint writer's thread, and at start the recovery
// of a ride the program never got to end. Main thread.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"
#include "core/uuid.hpp"
#include "storage/checkpoint_writer.hpp"
#include "storage/ride_files.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::checkpoints";

// Well inside the minute a crash may cost, even when the disk is slow to take an append.
constexpr std::uint64_t kCheckpointEverySecs = 30;

// "Dec 15, 2026 18:30" on the ride's own clock.
std::string date_time_text(const core::LocalDateTime& at) {
    const core::CivilDateTime c = core::civil(at);
    return fmt::format("{} {}, {} {:02}:{:02}", core::month_abbreviation(c.month), c.day, c.year,
                       c.hour, c.minute);
}

}  // namespace

core::RideRecord PelmoraApp::ride_record_now(core::RideSessionStats stats) const {
    const storage::RiderProfile& profile = config.active_profile();
    core::RideRecord record =
        core::into_record(std::move(stats), profile.id, profile.name, profile.avatar_id,
                          elapsed_secs, distance_m, elevation_m);
    record.id = ride_id_;
    return record;
}

void PelmoraApp::begin_checkpoints() {
    ride_id_ = core::new_uuid_v4();
    checkpointed_samples_ = 0;
    checkpointed_pauses_ = 0;
    next_checkpoint_secs_ = kCheckpointEverySecs;
    if (checkpoints_) {
        checkpoints_->begin({ride_id_, ride_track_.started_at, ride_track_.segment_starts});
    }
}

void PelmoraApp::checkpoint_if_due() {
    if (elapsed_secs < next_checkpoint_secs_) return;
    write_checkpoint();
    next_checkpoint_secs_ = elapsed_secs + kCheckpointEverySecs;
}

void PelmoraApp::write_checkpoint() {
    if (!checkpoints_ || !session_stats) return;
    // Only what is new since the last checkpoint: the cost stays the same all ride long.
    storage::CheckpointBatch batch;
    const auto& samples = ride_track_.samples;
    const auto& pauses = ride_track_.pauses;
    checkpointed_samples_ = std::min(checkpointed_samples_, samples.size());
    checkpointed_pauses_ = std::min(checkpointed_pauses_, pauses.size());
    batch.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(checkpointed_samples_),
                         samples.end());
    batch.pauses.assign(pauses.begin() + static_cast<std::ptrdiff_t>(checkpointed_pauses_),
                        pauses.end());
    checkpointed_samples_ = samples.size();
    checkpointed_pauses_ = pauses.size();
    batch.record = ride_record_now(*session_stats);
    checkpoints_->append(std::move(batch));
}

void PelmoraApp::recover_unfinished_ride() {
    checkpoints_ = std::make_shared<storage::CheckpointWriter>(
        storage::ride_checkpoint_path(config_location()));
    auto contents = storage::read_unfinished_ride(config_location());
    if (!contents) return;
    if (contents->ride && contents->ride->record.duration_secs >= kMinStoredRideSecs) {
        auto& [record, track] = *contents->ride;
        // Stored already: the program ended after storing it but before the checkpoint went.
        const bool stored = std::any_of(rides.begin(), rides.end(), [&](const core::RideRecord& r) {
            return r.id == record.id;
        });
        if (!stored) {
            if (const auto file = storage::save_ride_file(config_location(), record, track)) {
                logging::info(kTarget, "Ride file saved: {}", file->string());
            } else {
                logging::warn(kTarget, "Could not save the ride file: {}", file.error());
            }
            status_message = fmt::format("Recovered an unfinished ride from {}",
                                         date_time_text(record.started_at));
            logging::info(kTarget, "{} ({} s)", *status_message, record.duration_secs);
            recovered_ride_notice = status_message;
            storage::add_newest_ride(rides, std::move(record));
            storage::save_ride_history(config_location(), rides);
        }
    }
    if (!contents->keep_file) checkpoints_->discard();
}

}  // namespace pelmora::app
