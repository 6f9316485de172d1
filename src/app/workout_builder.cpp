// The workout builder's operations: a draft made block by block and saved as the rider's own
// workout, which the library then lists and the picker selects. Main thread.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"
#include "storage/workout_writer.hpp"

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::workout_builder";

}  // namespace

void PelmoraApp::open_workout_builder() {
    // A rider starts from the usual shape: warm up, the work, cool down.
    core::WorkoutDraft draft;
    draft.add(core::BlockKind::WarmUp);
    draft.add(core::BlockKind::Intervals);
    draft.add(core::BlockKind::CoolDown);
    draft_ = std::move(draft);
    draft_is_copy_ = false;
    status_message.reset();
    ui_.page = Page::workout_builder;
}

bool PelmoraApp::open_workout_in_builder(std::size_t index) {
    if (index >= workouts.size()) return false;
    const std::filesystem::path& path = workouts[index].workout.path;
    auto read = storage::read_workout_draft(path);
    if (auto* error = std::get_if<std::string>(&read)) {
        status_message = "Could not open the workout: " + *error;
        return false;
    }
    core::WorkoutDraft draft = std::move(std::get<core::WorkoutDraft>(read));
    draft_is_copy_ = !storage::is_own_workout(config_location(), path);
    if (draft_is_copy_) {
        // A copy needs a name of its own: the library lists one workout per name.
        draft.name += " copy";
    } else {
        draft.origin = path;
    }
    draft_ = std::move(draft);
    status_message.reset();
    ui_.page = Page::workout_builder;
    return true;
}

void PelmoraApp::delete_draft_workout() {
    if (!draft_ || draft_->origin.empty()) return;
    const std::string name = draft_->name;
    if (auto error = storage::delete_own_workout(config_location(), draft_->origin)) {
        status_message = "Could not delete the workout: " + *error;
        logging::warn(kTarget, "{}", *status_message);
        return;
    }
    reload_workouts();
    select_workout(std::nullopt);
    status_message = "Deleted " + name;
    close_workout_builder();
}

void PelmoraApp::close_workout_builder() {
    draft_.reset();
    draft_is_copy_ = false;
    ui_.page = Page::ride_setup;
}

void PelmoraApp::add_block(core::BlockKind kind) {
    if (draft_) draft_->add(kind);
}

void PelmoraApp::remove_block(std::size_t index) {
    if (draft_) draft_->remove(index);
}

void PelmoraApp::duplicate_block(std::size_t index) {
    if (draft_) draft_->duplicate(index);
}

void PelmoraApp::move_block(std::size_t index, int by) {
    if (!draft_) return;
    if (by < 0) draft_->move_up(index);
    if (by > 0) draft_->move_down(index);
}

void PelmoraApp::save_workout_draft() {
    if (!draft_) return;
    if (const auto made = draft_->workout(); std::holds_alternative<std::string>(made)) {
        status_message = std::get<std::string>(made);
        return;
    }
    // The library shows one workout per name, the shipped one first: a second of the same
    // name would never be seen.
    for (const auto& entry : workouts) {
        if (entry.workout.name == draft_->name && entry.workout.path != draft_->origin) {
            status_message = "A workout named " + draft_->name + " is already in the library";
            return;
        }
    }
    // Two names can make one file name; another workout's file is never written over.
    const auto path = storage::own_workout_path(config_location(), draft_->name);
    std::error_code ec;
    if (path != draft_->origin && std::filesystem::exists(path, ec)) {
        status_message = "A workout file named " + path.filename().string() + " already exists";
        return;
    }
    const auto saved = storage::save_workout_draft(config_location(), *draft_);
    if (!saved) {
        status_message = "Could not save the workout: " + saved.error();
        logging::warn(kTarget, "{}", *status_message);
        return;
    }
    // Renamed: the file of the old name goes, once the new one is written.
    if (!draft_->origin.empty() && draft_->origin != saved.value()) {
        if (auto error = storage::delete_own_workout(config_location(), draft_->origin)) {
            logging::warn(kTarget, "Could not remove {}: {}", draft_->origin.string(), *error);
        }
    }
    const std::string name = draft_->name;
    reload_workouts();
    for (std::size_t i = 0; i < workouts.size(); ++i) {
        if (workouts[i].workout.path == saved.value()) ui_.selected_workout = i;
    }
    status_message = "Saved " + name;
    close_workout_builder();
}

}  // namespace pelmora::app
