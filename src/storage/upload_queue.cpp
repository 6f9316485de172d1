/*
 * Keeps the rides to be sent to upload services, with a separate state for each service of a ride,
 * and stores them as JSON. add puts a service in the waiting state, next_due and next_attempt tell
 * what to send and when, and the mark methods record how an attempt ended. These changes live in
 * memory until save is called. The time of the next attempt is not written to the file, so a
 * waiting upload does not carry its delay over a restart.
 */
#include "storage/upload_queue.hpp"

#include "storage/atomic_file.hpp"
#include "storage/careful_save.hpp"
#include "storage/private_files.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace pelmora::storage {
namespace {

using Json = nlohmann::ordered_json;

constexpr FileKind kQueueFile{"pelmora::storage::upload_queue", "upload queue"};

// Used in both directions, so the word written is the word read back. A new state needs a row here
// and a larger array size; changing a word makes files that hold the old one fail to parse.
constexpr std::array<std::pair<UploadState, const char*>, 3> kStateWords{{
    {UploadState::Waiting, "waiting"},
    {UploadState::Uploaded, "uploaded"},
    {UploadState::Refused, "refused"},
}};

const char* state_word(UploadState state) {
    for (const auto& [value, word] : kStateWords) {
        if (value == state) return word;
    }
    return "waiting";
}

std::optional<UploadState> state_of(const std::string& word) {
    for (const auto& [value, text] : kStateWords) {
        if (word == text) return value;
    }
    return std::nullopt;
}

// A missing text is written as null so that the key is always present; optional_text reads null
// and an absent key alike.
Json optional_json(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json to_json(const ServiceUpload& upload) {
    Json out = Json::object();
    out["state"] = state_word(upload.state);
    out["failed_attempts"] = upload.failed_attempts;
    out["reason"] = optional_json(upload.reason);
    out["activity_id"] = optional_json(upload.activity_id);
    return out;
}

// The ordered JSON type keeps the keys in the order they are set here. The "services" key is
// written even when it is empty, and its presence tells parse which form it is reading.
Json to_json(const QueuedUpload& upload) {
    Json out = Json::object();
    out["ride_id"] = upload.ride_id;
    out["profile_id"] = upload.profile_id;
    out["title"] = upload.title;
    out["fit_file"] = upload.fit_file.string();
    Json services = Json::object();
    for (const auto& [name, state] : upload.services) services[name] = to_json(state);
    out["services"] = std::move(services);
    return out;
}

std::optional<std::string> optional_text(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();  // throws on another type: the file is unusable
}

// at() throws when the key is absent, so "state" is required, while a missing "failed_attempts"
// counts as 0. The exceptions end in parse, which rejects the whole text.
ServiceUpload service_from_json(const Json& item) {
    ServiceUpload upload;
    const auto state = state_of(item.at("state").get<std::string>());
    if (!state) throw std::invalid_argument("unknown upload state");
    upload.state = *state;
    upload.failed_attempts = item.value("failed_attempts", 0u);
    upload.reason = optional_text(item, "reason");
    upload.activity_id = optional_text(item, "activity_id");
    return upload;
}

// The form written while intervals.icu was the only service: its state beside the ride.
ServiceUpload intervals_state_of_first_form(const Json& item) {
    // This form knows only uploaded or not, so an upload that was not done becomes waiting, and
    // its "last_error" becomes the reason.
    ServiceUpload upload;
    upload.state = item.at("uploaded").get<bool>() ? UploadState::Uploaded : UploadState::Waiting;
    upload.failed_attempts = item.value("failed_attempts", 0u);
    upload.reason = optional_text(item, "last_error");
    upload.activity_id = optional_text(item, "activity_id");
    return upload;
}

// All or nothing: one bad entry makes the whole text unusable, so load sets the file aside and
// does not silently lose single rides. Any exception from the JSON library or the helpers above
// becomes an empty result.
std::optional<std::vector<QueuedUpload>> parse(std::string_view text) {
    try {
        const Json json = Json::parse(text);
        // The contains test must come first, because operator[] on a const JSON object requires
        // that the key exists.
        if (!json.is_object() || !json.contains("uploads") || !json["uploads"].is_array()) {
            return std::nullopt;
        }
        std::vector<QueuedUpload> entries;
        for (const Json& item : json["uploads"]) {
            QueuedUpload upload;
            upload.ride_id = item.at("ride_id").get<std::string>();
            upload.profile_id = item.at("profile_id").get<std::string>();
            upload.title = item.at("title").get<std::string>();
            upload.fit_file = item.at("fit_file").get<std::string>();
            // An entry of the older form is converted in memory and takes the new form at the next
            // save.
            if (const auto services = item.find("services"); services != item.end()) {
                for (const auto& [name, state] : services->items()) {
                    upload.services[name] = service_from_json(state);
                }
            } else {
                upload.services[kIntervalsService] = intervals_state_of_first_form(item);
            }
            entries.push_back(std::move(upload));
        }
        return entries;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A true result also proves that the service entry exists; the callers rely on this when they use
// upload.service(service) without a null check.
bool waiting_for(const QueuedUpload& upload, const std::string& service,
                 const std::string& profile_id) {
    if (upload.profile_id != profile_id) return false;
    const ServiceUpload* state = upload.service(service);
    return state != nullptr && state->state == UploadState::Waiting;
}

}  // namespace

// Null means the ride was not queued for this service, which differs from waiting or refused.
const ServiceUpload* QueuedUpload::service(const std::string& name) const {
    const auto it = services.find(name);
    return it == services.end() ? nullptr : &it->second;
}

// The first failure waits 1 minute, the second 5, the third 15 and each later one 60: for 7
// failures the index is min(6, 3) = 3. Zero is handled first, as 0 - 1 would wrap around in
// unsigned arithmetic and pick the longest delay.
std::chrono::minutes retry_delay(unsigned failed_attempts) {
    static constexpr std::array<int, 4> kSchedule{1, 5, 15, 60};
    if (failed_attempts == 0) return std::chrono::minutes(0);
    const std::size_t i = std::min<std::size_t>(failed_attempts - 1, kSchedule.size() - 1);
    return std::chrono::minutes(kSchedule[i]);
}

// A missing file is the normal first start and gives an empty queue. A file that cannot be read or
// parsed also gives an empty queue, but is first handed to keep_unusable_file.
UploadQueue UploadQueue::load(const std::filesystem::path& dir, const StorageHooks& hooks) {
    UploadQueue queue;
    const auto path = dir / kUploadQueueFileName;
    const auto read = read_text_file(path);
    if (read.status == ReadStatus::Missing) return queue;
    std::optional<std::vector<QueuedUpload>> entries;
    if (read.status == ReadStatus::Ok) entries = parse(read.bytes);
    if (!entries) {
        keep_unusable_file(path, hooks, kQueueFile);
        return queue;
    }
    queue.entries_ = std::move(*entries);
    return queue;
}

// Returns nothing on success, else the reason as text.
std::optional<std::string> UploadQueue::save(const std::filesystem::path& dir,
                                             const StorageHooks& hooks) const {
    std::error_code ec;
    create_private_directories(dir, ec);
    // The first callback judges a text with the same parse that load uses, so both agree on which
    // files are usable; the second builds the new content.
    const auto result = save_keeping_unusable(
        dir / kUploadQueueFileName, hooks, kQueueFile,
        [](std::string_view text) { return parse(text).has_value(); },
        [this] { return to_json_text(); });
    switch (result.outcome) {
        case SaveOutcome::Written:
            return std::nullopt;
        case SaveOutcome::Refused:
            return std::string("the unreadable file is kept");
        case SaveOutcome::WriteFailed:
            return result.error;
    }
    return std::nullopt;
}

// The dump indents by two spaces and throws on text that is not valid UTF-8, so titles, reasons
// and ids must be valid before they enter the queue.
std::string UploadQueue::to_json_text() const {
    Json uploads = Json::array();
    for (const auto& upload : entries_) uploads.push_back(to_json(upload));
    Json out = Json::object();
    out["uploads"] = std::move(uploads);
    return out.dump(2) + "\n";
}

// Rides are matched by ride_id, and a ride already queued keeps its stored title and file. The
// result is false when the service has an entry in any state, so an uploaded or refused ride is
// not queued again by a second call.
bool UploadQueue::add(const QueuedUpload& ride, const std::string& service, TimePoint now) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const QueuedUpload& u) { return u.ride_id == ride.ride_id; });
    if (it == entries_.end()) {
        QueuedUpload fresh = ride;
        // Drops any states the caller's copy carries, so a new ride starts with the requested
        // service only.
        fresh.services.clear();
        entries_.push_back(std::move(fresh));
        // push_back may move the entries and invalidate the iterator, so it is taken anew.
        it = std::prev(entries_.end());
    }
    if (it->services.count(service) != 0) return false;
    ServiceUpload waiting;
    // Due at once: next_due called with the same time already finds it.
    waiting.next_attempt = now;
    it->services.emplace(service, waiting);
    return true;
}

// The pointer leads into the queue's own list, so a later add can invalidate it.
const QueuedUpload* UploadQueue::find(const std::string& ride_id) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const QueuedUpload& u) { return u.ride_id == ride_id; });
    return it == entries_.end() ? nullptr : &*it;
}

ServiceUpload* UploadQueue::service_mut(const std::string& ride_id, const std::string& service) {
    for (auto& upload : entries_) {
        if (upload.ride_id != ride_id) continue;
        const auto it = upload.services.find(service);
        return it == upload.services.end() ? nullptr : &it->second;
    }
    return nullptr;
}

// Returns the first due ride in queue order, not the one that has been due longest. An attempt
// time equal to now counts as due.
const QueuedUpload* UploadQueue::next_due(const std::string& service, const std::string& profile_id,
                                          TimePoint now) const {
    for (const auto& upload : entries_) {
        if (waiting_for(upload, service, profile_id) &&
            upload.service(service)->next_attempt <= now) {
            return &upload;
        }
    }
    return nullptr;
}

// Gives the earliest time among the waiting uploads, which may already have passed; with 10:05 and
// 10:02 it is 10:02. Nothing means no upload is waiting for this service and profile.
std::optional<TimePoint> UploadQueue::next_attempt(const std::string& service,
                                                   const std::string& profile_id) const {
    std::optional<TimePoint> earliest;
    for (const auto& upload : entries_) {
        if (!waiting_for(upload, service, profile_id)) continue;
        const TimePoint at = upload.service(service)->next_attempt;
        if (!earliest || at < *earliest) earliest = at;
    }
    return earliest;
}

// The reason of an earlier failure is cleared, but the count of failed attempts stays. A ride or
// service that is not in the queue is ignored, as in the other mark methods.
void UploadQueue::mark_uploaded(const std::string& ride_id, const std::string& service,
                                std::optional<std::string> activity_id) {
    if (auto* upload = service_mut(ride_id, service)) {
        upload->state = UploadState::Uploaded;
        upload->reason.reset();
        upload->activity_id = std::move(activity_id);
    }
}

void UploadQueue::mark_failed(const std::string& ride_id, const std::string& service,
                              std::string reason, TimePoint now,
                              std::optional<TimePoint> retry_at) {
    auto* upload = service_mut(ride_id, service);
    if (upload == nullptr) return;
    // Counted before the delay is chosen, so the first failure asks retry_delay for 1 and waits 1
    // minute.
    ++upload->failed_attempts;
    upload->state = UploadState::Waiting;
    upload->reason = std::move(reason);
    // A given retry_at replaces the schedule for this attempt only; the failure still counts, so
    // the next delay from the schedule is longer.
    upload->next_attempt = retry_at ? *retry_at
                                    : now + std::chrono::duration_cast<TimePoint::duration>(
                                                retry_delay(upload->failed_attempts));
}

// The entry stays in the queue with its reason, but as it is no longer waiting, next_due and both
// make-due methods pass over it.
void UploadQueue::mark_refused(const std::string& ride_id, const std::string& service,
                               std::string reason) {
    if (auto* upload = service_mut(ride_id, service)) {
        upload->state = UploadState::Refused;
        upload->reason = std::move(reason);
    }
}

// Brings the waiting uploads forward without resetting their failure counts: after three failures,
// another one still leads to a 60 minute wait.
void UploadQueue::make_due(const std::string& service, const std::string& profile_id,
                           TimePoint now) {
    for (auto& upload : entries_) {
        if (!waiting_for(upload, service, profile_id)) continue;
        // operator[] adds no entry here, because waiting_for has just found one for this service.
        upload.services[service].next_attempt = now;
    }
}

// Covers the waiting uploads of all profiles and services; uploaded and refused ones keep their
// state and time.
void UploadQueue::make_all_due(TimePoint now) {
    for (auto& upload : entries_) {
        for (auto& [name, state] : upload.services) {
            if (state.state == UploadState::Waiting) state.next_attempt = now;
        }
    }
}

}  // namespace pelmora::storage
