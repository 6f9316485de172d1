// The model's workout operations: the picker's selection and refresh, and the builder, whose
// saved workout joins the library selected. Main thread.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"

namespace pelmora::app {

// Nullopt clears the selection. The range check guards the name lookup for the log; the index
// itself is stored as given.
void PelmoraApp::select_workout(std::optional<std::size_t> index) {
    if (index && *index < workouts().size()) {
        logging::info("pelmora::app", "Workout selected: {}", workouts()[*index].workout.name);
    }
    ui_.selected_workout = index;
}

void PelmoraApp::reload_workouts() {
    library_.reload();
}

void PelmoraApp::open_workout_builder() {
    builder_.open_new();
    ui_.status_message.reset();
    go_to(Page::workout_builder);
}

// True only when the builder page was opened. When the file cannot be read, the builder returns
// before changing its state, so an earlier draft survives.
bool PelmoraApp::open_workout_in_builder(std::size_t index) {
    if (index >= workouts().size()) return false;
    if (auto error = builder_.open(config_location(), workouts()[index].workout.path)) {
        show_status(std::move(*error));
        return false;
    }
    // Only the rider's own file opened as a copy has a reason; a shipped workout's copy just
    // clears the old status.
    if (const auto& reason = builder_.copy_reason()) {
        show_status("Opened as a copy: " + *reason);
    } else {
        ui_.status_message.reset();
    }
    go_to(Page::workout_builder);
    return true;
}

void PelmoraApp::close_workout_builder() {
    builder_.close();
    go_to(Page::ride_setup);
}

void PelmoraApp::edit_workout_draft(core::WorkoutDraft draft) {
    builder_.edit(std::move(draft));
}

void PelmoraApp::add_block(core::BlockKind kind) {
    builder_.add_block(kind);
}

void PelmoraApp::remove_block(std::size_t index) {
    builder_.remove_block(index);
}

void PelmoraApp::duplicate_block(std::size_t index) {
    builder_.duplicate_block(index);
}

// Only the sign of `by` counts: -3 makes the same single `move_up` call as -1.
void PelmoraApp::move_block(std::size_t index, int by) {
    builder_.move_block(index, by);
}

// A refused save shows its reason and leaves the draft and page as they were, so the rider can
// correct it and try again.
void PelmoraApp::save_workout_draft() {
    if (!builder_.draft()) return;
    const std::string name = builder_.draft()->name;
    const auto saved = builder_.save(config_location(), workouts());
    if (!saved) return show_status(saved.error());
    // The reload must come before the lookup: the saved file is not listed until then, and a new
    // name may sort to another position.
    library_.reload();
    if (const auto index = library_.index_of_file(saved.value())) ui_.selected_workout = index;
    show_status("Saved " + name);
    close_workout_builder();
}

// Only a draft with an origin has a file to delete; new drafts and copies have none, so nothing
// happens.
void PelmoraApp::delete_draft_workout() {
    if (!builder_.draft() || builder_.draft()->origin.empty()) return;
    const std::string name = builder_.draft()->name;
    if (auto error = builder_.delete_own(config_location())) return show_status(std::move(*error));
    library_.reload();
    // Positions shift once an entry is gone, so the old index could point at a different workout.
    select_workout(std::nullopt);
    show_status("Deleted " + name);
    close_workout_builder();
}

}  // namespace pelmora::app
