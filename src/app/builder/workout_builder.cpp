#include "app/builder/workout_builder.hpp"

#include "core/logging.hpp"
#include "storage/workout_writer.hpp"

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::workout_builder";

}  // namespace

void WorkoutBuilder::open_new() {
    core::WorkoutDraft draft;
    draft.add(core::BlockKind::WarmUp);
    draft.add(core::BlockKind::Intervals);
    draft.add(core::BlockKind::CoolDown);
    draft_ = std::move(draft);
    is_copy_ = false;
    copy_reason_.reset();
}

std::optional<std::string> WorkoutBuilder::open(const storage::ConfigLocation& location,
                                                const std::filesystem::path& path) {
    auto read = storage::read_workout_file_draft(path);
    if (auto* error = std::get_if<std::string>(&read))
        return "Could not open the workout: " + *error;
    auto& [draft, not_kept] = std::get<storage::WorkoutFileDraft>(read);
    const bool own = storage::is_own_workout(location, path);
    // The rider's own file is written over only when nothing of it would be lost.
    copy_reason_ = own ? std::move(not_kept) : std::nullopt;
    is_copy_ = !own || copy_reason_;
    if (!is_copy_) {
        draft.origin = path;
    } else {
        // A copy needs a name of its own: the library lists one workout per name.
        draft.name += " copy";
    }
    if (!own) {
        // A shipped workout's copy is the rider's own from now on, filed with the rest.
        const core::WorkoutDraft fresh;
        draft.author = fresh.author;
        draft.category = fresh.category;
    }
    draft_ = std::move(draft);
    return std::nullopt;
}

void WorkoutBuilder::close() {
    draft_.reset();
    is_copy_ = false;
    copy_reason_.reset();
}

void WorkoutBuilder::edit(core::WorkoutDraft draft) {
    if (!draft_) return;
    draft.origin = draft_->origin;
    draft_ = std::move(draft);
}

void WorkoutBuilder::add_block(core::BlockKind kind) {
    if (draft_) draft_->add(kind);
}

void WorkoutBuilder::remove_block(std::size_t index) {
    if (draft_) draft_->remove(index);
}

void WorkoutBuilder::duplicate_block(std::size_t index) {
    if (draft_) draft_->duplicate(index);
}

void WorkoutBuilder::move_block(std::size_t index, int by) {
    if (!draft_) return;
    if (by < 0) draft_->move_up(index);
    if (by > 0) draft_->move_down(index);
}

core::Result<std::filesystem::path> WorkoutBuilder::save(
    const storage::ConfigLocation& location, const std::vector<storage::WorkoutEntry>& library) {
    if (!draft_) return core::Failure{"No workout to save"};
    if (const auto made = draft_->workout(); std::holds_alternative<std::string>(made)) {
        return core::Failure{std::get<std::string>(made)};
    }
    // The library shows one workout per name, the shipped one first: a second of the same
    // name would never be seen.
    for (const auto& entry : library) {
        if (entry.workout.name == draft_->name && entry.workout.path != draft_->origin) {
            return core::Failure{"A workout named " + draft_->name + " is already in the library"};
        }
    }
    // Two names can make one file name; another workout's file is never written over.
    const auto path = storage::own_workout_path(location, draft_->name);
    std::error_code ec;
    if (path != draft_->origin && std::filesystem::exists(path, ec)) {
        return core::Failure{"A workout file named " + path.filename().string() +
                             " already exists"};
    }
    const auto saved = storage::save_workout_draft(location, *draft_);
    if (!saved) {
        const std::string reason = "Could not save the workout: " + saved.error();
        logging::warn(kTarget, "{}", reason);
        return core::Failure{reason};
    }
    // Renamed: the file of the old name goes, once the new one is written.
    if (!draft_->origin.empty() && draft_->origin != saved.value()) {
        if (auto error = storage::delete_own_workout(location, draft_->origin)) {
            logging::warn(kTarget, "Could not remove {}: {}", draft_->origin.string(), *error);
        }
    }
    return saved.value();
}

std::optional<std::string> WorkoutBuilder::delete_own(const storage::ConfigLocation& location) {
    if (!draft_ || draft_->origin.empty()) return std::string("Not a workout of your own");
    if (auto error = storage::delete_own_workout(location, draft_->origin)) {
        const std::string reason = "Could not delete the workout: " + *error;
        logging::warn(kTarget, "{}", reason);
        return reason;
    }
    return std::nullopt;
}

}  // namespace pelmora::app
