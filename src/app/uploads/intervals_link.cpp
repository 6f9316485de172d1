/*
 * Connects riders to intervals.icu: checks their API keys, uploads queued rides and fetches
 * planned workouts. Each request runs on its own thread through `run` and sends its answer into
 * one shared channel; `step` takes the answers on the caller's thread and only then applies them
 * to riders, queue and notes. After that it starts the next upload, one at a time for all riders.
 * Its result tells the caller that a rider's profile changed. Requests get their key from
 * `key_of`, which remembers both hits and misses.
 */
#include "app/uploads/intervals_link.hpp"

#include "app/uploads/upload_schedule.hpp"

#include "core/logging.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::intervals";
const std::string kService = storage::kIntervalsService;

// The end is found by searching backwards; `last.base()` points just past the last character that
// is not a space, so "  ab " gives "ab". Text of spaces only must return early, because the two
// iterators would then form a reversed range.
std::string trimmed(const std::string& text) {
    const auto first =
        std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    const auto last = std::find_if_not(text.rbegin(), text.rend(),
                                       [](unsigned char c) { return std::isspace(c); });
    if (first == text.end()) return {};
    return std::string(first, last.base());
}

// Answers come back later than their request, so the rider may be gone: null then. The pointer
// goes into the vector and holds only until the vector changes.
storage::RiderProfile* rider_with(std::vector<storage::RiderProfile>& profiles,
                                  const std::string& id) {
    const auto it = std::find_if(profiles.begin(), profiles.end(),
                                 [&](const storage::RiderProfile& p) { return p.id == id; });
    return it == profiles.end() ? nullptr : &*it;
}

// `auto_upload` is not asked here: it decides only what `queue_ride` adds, so rides already queued
// are still sent after it is switched off.
bool sends_uploads(const storage::RiderProfile& rider) {
    return rider.intervals && rider.intervals->connected && !rider.intervals->key_refused;
}

}  // namespace

// `queue_` refers to the queue that was passed in or, without one, to `own_queue_`, which is
// loaded from the config folder. `own_queue_` must therefore be initialised first.
IntervalsLink::IntervalsLink(Services services)
    : services_(std::move(services)),
      secrets_(services_.secrets ? std::move(services_.secrets)
                                 : std::make_unique<intervals::MemorySecretStore>()),
      own_queue_(services_.queue
                     ? nullptr
                     : std::make_unique<storage::UploadQueue>(
                           storage::UploadQueue::load(services_.config_dir, services_.hooks))),
      queue_(services_.queue ? *services_.queue : *own_queue_) {
    if (services_.wake) {
        answers_.second.set_waker(services_.wake);
        secrets_->set_waker(services_.wake);
    }
    // Every waiting ride is due at once after a start.
    queue_.make_all_due(services_.now());
}

// The job runs detached and must own all it uses, which is why callers capture copies and never
// `this`. Without a thread no answer would come and the in-flight marks would never clear, so a
// failed start ends the process.
void IntervalsLink::run(std::function<Answer()> job) {
    try {
        std::thread([job = std::move(job), tx = answers_.first] { (void)tx.send(job()); }).detach();
    } catch (const std::exception&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

// The typed key leaves the draft here and travels with the job. The rider counts as connected only
// once `take_key_check` has the answer, which stores the key or puts it back into the draft.
void IntervalsLink::connect(const std::string& profile_id) {
    if (checking_.count(profile_id) != 0) return;
    const std::string key = trimmed(key_draft_);
    key_draft_.clear();
    if (key.empty()) {
        notes_[profile_id] = "Enter the API key first";
        return;
    }
    checking_[profile_id] = "Checking the key\u2026";
    notes_.erase(profile_id);
    run([source = services_.source, profile_id, key]() -> Answer {
        return KeyChecked{profile_id, key, intervals::check_key(source, key)};
    });
}

// Waiting rides stay in the queue, but `sends_uploads` now holds them back. The automatic upload
// choice goes with the account, so a later connection starts with it on.
void IntervalsLink::disconnect(storage::RiderProfile& rider) {
    secrets_->remove(rider.id);
    keys_.erase(rider.id);
    missing_keys_.erase(rider.id);
    notes_.erase(rider.id);
    rider.intervals.reset();
    logging::info(kTarget, "Disconnected a rider from intervals.icu");
}

bool IntervalsLink::connecting(const std::string& profile_id) const {
    return checking_.count(profile_id) != 0;
}

// The order is the priority: a running check hides an older note, a note hides the keyring's
// state, and the account's own state comes last.
std::optional<std::string> IntervalsLink::note(const storage::RiderProfile& rider) const {
    if (const auto it = checking_.find(rider.id); it != checking_.end()) return it->second;
    if (const auto it = notes_.find(rider.id); it != notes_.end()) return it->second;
    if (secrets_->waiting(rider.id)) return std::string("Waiting for the keyring\u2026");
    if (!rider.intervals || !rider.intervals->connected) return std::nullopt;
    if (rider.intervals->key_refused) return std::string("Key refused: reconnect");
    if (missing_keys_.count(rider.id) != 0) return std::string("Key not found: reconnect");
    return "Connected as " + rider.intervals->athlete_name;
}

bool IntervalsLink::needs_key(const storage::RiderProfile& rider) const {
    return !rider.intervals || !rider.intervals->connected || rider.intervals->key_refused ||
           missing_keys_.count(rider.id) != 0;
}

// An empty result means either a missing key or a keyring still waiting. A miss is remembered
// until the rider connects again or disconnects; a wait is not, so callers just skip the rider and
// ask again later.
std::optional<std::string> IntervalsLink::key_of(const std::string& profile_id) {
    if (const auto it = keys_.find(profile_id); it != keys_.end()) return it->second;
    // A miss is remembered too: the keyring is not asked again every frame.
    if (missing_keys_.count(profile_id) != 0) return std::nullopt;
    auto key = secrets_->lookup(profile_id);
    // The keyring has not answered yet: asked again next time, not counted as missing.
    if (!key && secrets_->waiting(profile_id)) return std::nullopt;
    if (key) {
        keys_[profile_id] = *key;
    } else {
        missing_keys_.insert(profile_id);
    }
    return key;
}

bool IntervalsLink::step(std::vector<storage::RiderProfile>& profiles) {
    bool changed = false;
    while (auto answer = answers_.second.try_recv()) {
        if (auto* checked = std::get_if<KeyChecked>(&*answer)) {
            // The call stands left of `||` so that it always runs; the other way round, a second
            // answer in the same step would be taken from the channel and never applied.
            changed = take_key_check(std::move(*checked), profiles) || changed;
        } else if (auto* done = std::get_if<UploadDone>(&*answer)) {
            changed = take_upload(std::move(*done), profiles) || changed;
        } else {
            take_planned(std::get<PlannedFetched>(std::move(*answer)));
        }
    }
    // Comes after the answers, so an upload that finished in this step makes room for the next one
    // at once.
    if (!upload_in_flight_) start_next_upload(profiles);
    return changed;
}

bool IntervalsLink::take_key_check(KeyChecked answer,
                                   std::vector<storage::RiderProfile>& profiles) {
    checking_.erase(answer.profile_id);
    storage::RiderProfile* rider = rider_with(profiles, answer.profile_id);
    if (rider == nullptr) return false;
    if (const auto* failed = std::get_if<intervals::ApiFailure>(&answer.result)) {
        notes_[rider->id] = failed->reason;
        // The field keeps what was typed, so a mistyped key is mended rather than typed again.
        if (key_draft_.empty()) key_draft_ = std::move(answer.key);
        logging::info(kTarget, "intervals.icu did not accept the key: {}", failed->reason);
        return false;
    }
    const auto& athlete = std::get<intervals::Athlete>(answer.result);
    if (auto error = secrets_->store(rider->id, answer.key)) {
        // The keyring would not take it: the key stays for this run, and the card says so.
        logging::warn(kTarget, "Could not keep the intervals.icu key in the keyring: {}", *error);
        // This store answers all lookups from here on, so the keys read so far are copied into it
        // before it takes over.
        auto memory = std::make_unique<intervals::MemorySecretStore>();
        for (const auto& [id, key] : keys_) (void)memory->store(id, key);
        secrets_ = std::move(memory);
        (void)secrets_->store(rider->id, answer.key);
    }
    keys_[rider->id] = answer.key;
    missing_keys_.erase(rider->id);
    // A reconnecting rider keeps the automatic upload choice; a new one starts with it on. The
    // last `false` below clears an earlier refusal.
    const bool auto_upload = rider->intervals ? rider->intervals->auto_upload : true;
    rider->intervals = storage::IntervalsAccount{true, auto_upload, athlete.name, false};
    notes_.erase(rider->id);
    // Rides that failed under the old key should not have to wait for their retry time.
    queue_.make_due(kService, rider->id, services_.now());
    logging::info(kTarget, "Connected to intervals.icu as {}", athlete.name);
    // Must follow the lines above: `refresh_planned` returns early unless the account is connected
    // and `key_of` finds the key. Forced, because a fetch made under the old key may be less than
    // five minutes old.
    refresh_planned(*rider, true);
    return true;
}

bool IntervalsLink::take_upload(UploadDone answer, std::vector<storage::RiderProfile>& profiles) {
    // Cleared before anything can return, or an answer for a ride no longer queued would block all
    // later uploads.
    upload_in_flight_.reset();
    const storage::QueuedUpload* upload = queue_.find(answer.ride_id);
    if (upload == nullptr) return false;
    bool changed = false;
    if (const auto* done = std::get_if<intervals::Uploaded>(&answer.result)) {
        queue_.mark_uploaded(answer.ride_id, kService, done->activity_id);
        logging::info(kTarget, "Ride {} uploaded to intervals.icu", answer.ride_id);
    } else {
        const auto& failure = std::get<intervals::ApiFailure>(answer.result);
        // Copied because `upload` points into the queue, which `mark_failed` is about to change.
        const std::string profile_id = upload->profile_id;
        const auto now = services_.now();
        std::optional<storage::TimePoint> retry_at;
        // A wait named by the service counts from now: 90 s at 12:00:00 gives 12:01:30. Without
        // one, `mark_failed` gets no time.
        if (failure.retry_after) retry_at = now + *failure.retry_after;
        queue_.mark_failed(answer.ride_id, kService, failure.reason, now, retry_at);
        logging::warn(kTarget, "Upload of ride {} to intervals.icu failed: {}", answer.ride_id,
                      failure.reason);
        if (failure.kind == intervals::ApiFailure::Kind::KeyRefused) {
            storage::RiderProfile* rider = rider_with(profiles, profile_id);
            // Only the first refusal counts as a change, so the profile is not reported as changed
            // again.
            if (rider != nullptr && rider->intervals && !rider->intervals->key_refused) {
                rider->intervals->key_refused = true;
                changed = true;
            }
        }
    }
    save_queue();
    return changed;
}

// Riders are tried in profile order, and the first with a due ride and a key gets the single
// upload slot. A rider whose key is not at hand is passed over, so the others need not wait.
void IntervalsLink::start_next_upload(const std::vector<storage::RiderProfile>& profiles) {
    const auto now = services_.now();
    for (const auto& rider : profiles) {
        if (!sends_uploads(rider)) continue;
        const storage::QueuedUpload* upload = queue_.next_due(kService, rider.id, now);
        if (upload == nullptr) continue;
        const auto key = key_of(rider.id);
        if (!key) continue;
        const std::filesystem::path name = upload->fit_file;
        // Tested before the join below, since joining an absolute path would replace `rides_dir`
        // altogether. A ride that fails the test is marked failed, and the loop goes on with the
        // next rider.
        if (!names_a_ride_file(name)) {
            queue_.mark_failed(upload->ride_id, kService, "not a file of the rides folder", now);
            save_queue();
            continue;
        }
        upload_in_flight_ = upload->ride_id;
        // The queue entry is copied into the job, as the queue may change while the thread runs.
        run([source = services_.source, key = *key, upload = *upload,
             file = services_.rides_dir / name]() -> Answer {
            return UploadDone{upload.ride_id, intervals::upload_ride(source, key, upload.title,
                                                                     upload.ride_id, file)};
        });
        return;
    }
}

std::optional<std::chrono::milliseconds> IntervalsLink::next_due_in(
    const std::vector<storage::RiderProfile>& profiles) const {
    // Uses the same test as `start_next_upload`, so a rider whose uploads are held back does not
    // set the time.
    return next_upload_due_in(queue_, kService, profiles, sends_uploads, services_.now());
}

void IntervalsLink::queue_ride(const core::RideRecord& ride, const storage::RiderProfile& rider,
                               const std::filesystem::path& fit_file) {
    // A refused key does not stop queueing: the ride waits here until the rider reconnects.
    if (!rider.intervals || !rider.intervals->connected || !rider.intervals->auto_upload) return;
    if (queue_ride_for(queue_, kService, ride, rider, fit_file, services_.now())) save_queue();
}

std::optional<std::string> IntervalsLink::upload_line(const std::string& ride_id) const {
    const storage::ServiceUpload* upload = service_upload(queue_, kService, ride_id);
    if (upload == nullptr) return std::nullopt;
    if (upload->state == storage::UploadState::Uploaded) return std::string("Uploaded");
    // A reason is shown even if the ride will be tried again; "Waiting to upload" is for rides
    // with no failure noted.
    if (upload->reason) return "Upload failed: " + *upload->reason;
    return std::string("Waiting to upload");
}

std::optional<std::string> IntervalsLink::service_line(const std::string& ride_id) const {
    return service_upload_line(queue_, kService, "intervals.icu", ride_id);
}

std::optional<std::string> IntervalsLink::activity_url(const std::string& ride_id) const {
    const storage::ServiceUpload* upload = service_upload(queue_, kService, ride_id);
    if (upload == nullptr || upload->state != storage::UploadState::Uploaded ||
        !upload->activity_id) {
        return std::nullopt;
    }
    return intervals::activity_page_url(*upload->activity_id);
}

void IntervalsLink::refresh_planned(const storage::RiderProfile& rider, bool forced) {
    if (planned_in_flight_ || !sends_uploads(rider)) return;
    const auto now = services_.now();
    // After a fetch at 10:00, an unforced call at 10:04 returns and one at 10:05 fetches.
    if (!forced && planned_fetched_at_ && now - *planned_fetched_at_ < std::chrono::minutes(5)) {
        return;
    }
    const auto key = key_of(rider.id);
    if (!key) return;
    planned_in_flight_ = true;
    // Set at the start, so a failed fetch also waits out the five minutes, but only after the key
    // was found, so waiting for the keyring costs nothing.
    planned_fetched_at_ = now;
    run([source = services_.source, key = *key, profile_id = rider.id,
         oldest = local_date_text(now), newest = local_date_text(now, 6)]() -> Answer {
        return PlannedFetched{profile_id, intervals::fetch_planned(source, key, oldest, newest)};
    });
}

void IntervalsLink::take_planned(PlannedFetched answer) {
    planned_in_flight_ = false;
    // On failure the workouts already kept stay as they are; only the problem text changes. The
    // prefix is added just once: "timeout" becomes "Could not reach intervals.icu: timeout", and a
    // reason that already starts with it is left alone.
    if (const auto* failed = std::get_if<intervals::ApiFailure>(&answer.result)) {
        constexpr std::string_view prefix = "Could not reach intervals.icu: ";
        planned_problem_ = failed->reason.rfind(prefix, 0) == 0
                               ? failed->reason
                               : std::string(prefix) + failed->reason;
        return;
    }
    planned_problem_.reset();
    const auto& events = std::get<std::vector<intervals::PlannedEvent>>(answer.result);
    planned_skipped_ =
        keep_planned(planned_folder(services_.config_dir, answer.profile_id), events);
    planned_key_.clear();  // read again
    logging::info(kTarget, "Planned workouts from intervals.icu: {}", events.size());
}

const std::vector<PlannedWorkout>& IntervalsLink::planned(const storage::RiderProfile& rider) {
    const auto now = services_.now();
    const std::string first = local_date_text(now);
    const std::string key = rider.id + "/" + first;
    // The folder is read again only when the rider or the local date changes, or after
    // `take_planned` cleared the key: a built key holds at least the "/", so it never equals an
    // empty one. The returned list is replaced by the next reload.
    if (key != planned_key_) {
        planned_key_ = key;
        planned_ = load_planned(planned_folder(services_.config_dir, rider.id), first,
                                local_date_text(now, 6));
    }
    return planned_;
}

void IntervalsLink::save_queue() {
    // A failed save is only logged; the queue in memory stays current and is written with the next
    // save.
    if (auto error = queue_.save(services_.config_dir, services_.hooks)) {
        logging::warn(kTarget, "Could not save the upload queue: {}", *error);
    }
}

}  // namespace pelmora::app
