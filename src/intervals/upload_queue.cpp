/*
 * Keeps the rides to upload, and those already uploaded, in one list in the order they were added,
 * with a JSON file as its lasting form. A caller takes an entry from next_due, tries the upload
 * and reports back through mark_uploaded or mark_failed, which set what next_due and next_attempt
 * see next. Changes stay in memory until save is called. load and save judge the file with the
 * same parse, so they agree on what is unusable.
 */
#include "intervals/upload_queue.hpp"
#include "storage/private_files.hpp"

#include "storage/atomic_file.hpp"
#include "storage/careful_save.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace pelmora::intervals {
namespace {

using Json = nlohmann::ordered_json;

constexpr storage::FileKind kQueueFile{"pelmora::intervals::upload_queue", "upload queue"};

// next_attempt is left out, so a wait does not outlast the program, but failed_attempts does: an
// entry loaded with 3 failures waits 60 minutes after its next one.
Json to_json(const QueuedUpload& upload) {
    Json out = Json::object();
    out["ride_id"] = upload.ride_id;
    out["profile_id"] = upload.profile_id;
    out["title"] = upload.title;
    out["fit_file"] = upload.fit_file.string();
    out["uploaded"] = upload.uploaded;
    out["failed_attempts"] = upload.failed_attempts;
    // An unset value is written as null, which optional_text reads the same as a missing key.
    out["last_error"] = upload.last_error ? Json(*upload.last_error) : Json(nullptr);
    out["activity_id"] = upload.activity_id ? Json(*upload.activity_id) : Json(nullptr);
    return out;
}

std::optional<std::string> optional_text(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();  // throws on another type: the file is unusable
}

// All or nothing: one entry with a missing or mistyped field makes the whole file unusable, so no
// ride is dropped silently.
std::optional<std::vector<QueuedUpload>> parse(std::string_view text) {
    try {
        const Json json = Json::parse(text);
        // contains has to come before the lookup, because operator[] on a const object must not be
        // given a missing key.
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
            upload.uploaded = item.at("uploaded").get<bool>();
            // A missing count reads as 0, unlike the fields above, where at throws.
            upload.failed_attempts = item.value("failed_attempts", 0u);
            upload.last_error = optional_text(item, "last_error");
            upload.activity_id = optional_text(item, "activity_id");
            entries.push_back(std::move(upload));
        }
        return entries;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::chrono::minutes retry_delay(unsigned failed_attempts) {
    static constexpr std::array<int, 4> kSchedule{1, 5, 15, 60};
    // Handled first because 0 - 1 would wrap around to a huge unsigned number and select the last
    // delay.
    if (failed_attempts == 0) return std::chrono::minutes(0);
    // Failures 1, 2 and 3 wait 1, 5 and 15 minutes; the fourth and all later ones wait 60.
    const std::size_t i = std::min<std::size_t>(failed_attempts - 1, kSchedule.size() - 1);
    return std::chrono::minutes(kSchedule[i]);
}

UploadQueue UploadQueue::load(const std::filesystem::path& dir,
                              const storage::StorageHooks& hooks) {
    UploadQueue queue;
    const auto path = dir / kUploadQueueFileName;
    const auto read = storage::read_text_file(path);
    // No file is the normal state before the first save, so it is not treated as unusable.
    if (read.status == storage::ReadStatus::Missing) return queue;
    std::optional<std::vector<QueuedUpload>> entries;
    if (read.status == storage::ReadStatus::Ok) entries = parse(read.bytes);
    // A file that cannot be read and one that parse rejects end alike, with an empty queue.
    if (!entries) {
        storage::keep_unusable_file(path, hooks, kQueueFile);
        return queue;
    }
    queue.entries_ = std::move(*entries);
    return queue;
}

std::optional<std::string> UploadQueue::save(const std::filesystem::path& dir,
                                             const storage::StorageHooks& hooks) const {
    std::error_code ec;
    storage::create_private_directories(dir, ec);
    // The first lambda judges the text already on disk, the second produces the new one.
    const auto result = storage::save_keeping_unusable(
        dir / kUploadQueueFileName, hooks, kQueueFile,
        [](std::string_view text) { return parse(text).has_value(); },
        [this] { return to_json_text(); });
    // The returned text is the error; nothing means the queue was written.
    switch (result.outcome) {
        case storage::SaveOutcome::Written:
            return std::nullopt;
        case storage::SaveOutcome::Refused:
            return std::string("the unreadable file is kept");
        case storage::SaveOutcome::WriteFailed:
            return result.error;
    }
    return std::nullopt;
}

std::string UploadQueue::to_json_text() const {
    Json uploads = Json::array();
    for (const auto& upload : entries_) uploads.push_back(to_json(upload));
    Json out = Json::object();
    out["uploads"] = std::move(uploads);
    return out.dump(2) + "\n";
}

bool UploadQueue::add(QueuedUpload upload) {
    // The ride id identifies an entry, and uploaded rides stay listed, so a ride that already went
    // up cannot be queued again.
    if (find(upload.ride_id) != nullptr) return false;
    entries_.push_back(std::move(upload));
    return true;
}

// The pointer leads into entries_, so do not keep it across an add, which may move the entries.
const QueuedUpload* UploadQueue::find(const std::string& ride_id) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const QueuedUpload& u) { return u.ride_id == ride_id; });
    return it == entries_.end() ? nullptr : &*it;
}

QueuedUpload* UploadQueue::find_mut(const std::string& ride_id) {
    // Casting const away is allowed because this method is not const, so the entries themselves
    // are not either.
    return const_cast<QueuedUpload*>(std::as_const(*this).find(ride_id));
}

const QueuedUpload* UploadQueue::next_due(const std::string& profile_id, TimePoint now) const {
    for (const auto& upload : entries_) {
        // List order decides among due entries, not how long each has waited; an entry is due at
        // exactly its next_attempt.
        if (!upload.uploaded && upload.profile_id == profile_id && upload.next_attempt <= now) {
            return &upload;
        }
    }
    return nullptr;
}

// Nothing means this rider has no upload left; the time returned may already have passed.
std::optional<TimePoint> UploadQueue::next_attempt(const std::string& profile_id) const {
    std::optional<TimePoint> earliest;
    for (const auto& upload : entries_) {
        if (upload.uploaded || upload.profile_id != profile_id) continue;
        if (!earliest || upload.next_attempt < *earliest) earliest = upload.next_attempt;
    }
    return earliest;
}

void UploadQueue::mark_uploaded(const std::string& ride_id,
                                std::optional<std::string> activity_id) {
    if (auto* upload = find_mut(ride_id)) {
        // The entry stays in the list: next_due and next_attempt skip it, while find still returns
        // it.
        upload->uploaded = true;
        upload->last_error.reset();
        upload->activity_id = std::move(activity_id);
    }
}

void UploadQueue::mark_failed(const std::string& ride_id, const ApiFailure& failure,
                              TimePoint now) {
    auto* upload = find_mut(ride_id);
    if (upload == nullptr) return;
    // Counted before the delay is chosen, so the first failure looks up 1 and waits one minute.
    ++upload->failed_attempts;
    upload->last_error = failure.reason;
    // A wait named by the server takes the place of the schedule, yet the failure still counts:
    // with a retry_after of 120 seconds the ride waits two minutes, and a later failure without
    // one continues further along the schedule.
    const auto delay =
        failure.retry_after
            ? std::chrono::duration_cast<std::chrono::system_clock::duration>(*failure.retry_after)
            : std::chrono::duration_cast<std::chrono::system_clock::duration>(
                  retry_delay(upload->failed_attempts));
    upload->next_attempt = now + delay;
}

void UploadQueue::make_due(const std::string& profile_id, TimePoint now) {
    for (auto& upload : entries_) {
        // failed_attempts stays as it is, so if this try fails too, the delay grows on from there
        // and does not start again at one minute.
        if (!upload.uploaded && upload.profile_id == profile_id) upload.next_attempt = now;
    }
}

}  // namespace pelmora::intervals
