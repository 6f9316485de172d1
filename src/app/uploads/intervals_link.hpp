// The riders' link to intervals.icu as the model sees it: the Settings card's key check,
// connect and disconnect, the upload queue worked through off the main thread, and each
// ride's upload state. Main thread; each request runs on a short thread of its own and only
// sends its result back.
#pragma once

#include "app/uploads/planned_workouts.hpp"
#include "core/channel.hpp"
#include "core/clock.hpp"
#include "core/ride_record.hpp"
#include "intervals/intervals_api.hpp"
#include "intervals/secret_store.hpp"
#include "storage/config_dir.hpp"
#include "storage/rider_profile.hpp"
#include "storage/upload_queue.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace pelmora::app {

class IntervalsLink {
  public:
    struct Services {
        intervals::IntervalsSource source;
        std::unique_ptr<intervals::SecretStore> secrets;
        std::filesystem::path config_dir;
        // Where the ride files are; the queue names files only inside it.
        std::filesystem::path rides_dir;
        storage::StorageHooks hooks;
        core::WallNow now = core::system_wall_now();
        std::function<void()> wake;
        // The queue shared with the other services (it outlives the link); none: one of the
        // link's own, loaded from the settings folder.
        storage::UploadQueue* queue = nullptr;
    };
    explicit IntervalsLink(Services services);

    // --- The Settings card of the active rider
    // What the rider types into "API key"; cleared once it is checked.
    const std::string& key_draft() const { return key_draft_; }
    void set_key_draft(std::string key) { key_draft_ = std::move(key); }
    // Checks the key typed with one request; the answer arrives in `step`.
    void connect(const std::string& profile_id);
    // Forgets the rider's key and link; their queued rides wait for the next connection.
    void disconnect(storage::RiderProfile& rider);
    bool connecting(const std::string& profile_id) const;
    // The line under the card's title: "Connected as …", the server's reason, …
    std::optional<std::string> note(const storage::RiderProfile& rider) const;
    // The card asks for a key: not connected, the key refused, or no key kept for the rider.
    bool needs_key(const storage::RiderProfile& rider) const;
    // No Secret Service here: keys last until Torvel closes.
    bool keyring_missing() const { return !secrets_->persistent(); }

    // --- Each frame: takes the answers that arrived (the riders' links change with them)
    // and starts the next due upload. True when `profiles` changed and must be saved.
    bool step(std::vector<storage::RiderProfile>& profiles);
    // How long until the next queued upload is due, for the frame loop's wake-up.
    std::optional<std::chrono::milliseconds> next_due_in(
        const std::vector<storage::RiderProfile>& profiles) const;

    // --- Rides
    // Queues a stored ride of a connected rider with automatic upload on; saves the queue.
    void queue_ride(const core::RideRecord& ride, const storage::RiderProfile& rider,
                    const std::filesystem::path& fit_file);
    // "Uploaded", "Waiting to upload", "Upload failed: {reason}", or nothing for a ride that
    // was never queued.
    std::optional<std::string> upload_line(const std::string& ride_id) const;
    // The ride's line among the services': "Uploaded to intervals.icu", "Waiting for
    // intervals.icu — offline", …; nothing for a ride that was never queued.
    std::optional<std::string> service_line(const std::string& ride_id) const;
    // The uploaded ride's page on intervals.icu.
    std::optional<std::string> activity_url(const std::string& ride_id) const;
    const storage::UploadQueue& queue() const { return queue_; }
    bool upload_in_flight() const { return upload_in_flight_.has_value(); }

    // --- Planned workouts of the active rider, today and the next 6 days
    // Fetches them unless a fetch runs or one was made less than 5 minutes ago (`forced`:
    // "Refresh" asks anyway). Nothing for a rider who is not connected.
    void refresh_planned(const storage::RiderProfile& rider, bool forced);
    // What is kept in planned/ for the rider (read again after each fetch and each day).
    const std::vector<PlannedWorkout>& planned(const storage::RiderProfile& rider);
    bool planned_in_flight() const { return planned_in_flight_; }
    // "Could not reach intervals.icu: …" after a failed fetch, until one succeeds.
    const std::optional<std::string>& planned_problem() const { return planned_problem_; }
    // The workouts a fetch had to leave out, with the reader's reason.
    const std::vector<std::string>& planned_skipped() const { return planned_skipped_; }

  private:
    struct PlannedFetched {
        std::string profile_id;
        intervals::ApiResult<std::vector<intervals::PlannedEvent>> result;
    };
    struct KeyChecked {
        std::string profile_id;
        std::string key;
        intervals::ApiResult<intervals::Athlete> result;
    };
    struct UploadDone {
        std::string ride_id;
        intervals::ApiResult<intervals::Uploaded> result;
    };
    using Answer = std::variant<KeyChecked, UploadDone, PlannedFetched>;

    std::optional<std::string> key_of(const std::string& profile_id);
    bool take_key_check(KeyChecked answer, std::vector<storage::RiderProfile>& profiles);
    bool take_upload(UploadDone answer, std::vector<storage::RiderProfile>& profiles);
    void take_planned(PlannedFetched answer);
    void start_next_upload(const std::vector<storage::RiderProfile>& profiles);
    void save_queue();
    void run(std::function<Answer()> job);

    Services services_;
    std::string key_draft_;
    std::unique_ptr<intervals::SecretStore> secrets_;
    std::map<std::string, std::string> keys_;  // looked up once per rider
    std::set<std::string> missing_keys_;       // riders whose key the store did not have
    std::unique_ptr<storage::UploadQueue> own_queue_;
    storage::UploadQueue& queue_;
    // Senders go with each request's thread; the frame takes the answers.
    decltype(core::channel<Answer>()) answers_ = core::channel<Answer>();
    std::optional<std::string> upload_in_flight_;
    std::map<std::string, std::string> checking_;  // profile id → what the card says meanwhile
    std::map<std::string, std::string> notes_;     // profile id → the last check's outcome
    bool planned_in_flight_ = false;
    std::optional<std::chrono::system_clock::time_point> planned_fetched_at_;
    std::string planned_key_;  // profile id and first day of `planned_`
    std::vector<PlannedWorkout> planned_;
    std::optional<std::string> planned_problem_;
    std::vector<std::string> planned_skipped_;
};

}  // namespace pelmora::app
