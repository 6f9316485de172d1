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
    ui_.page = Page::workout_builder;
}

void PelmoraApp::close_workout_builder() {
    draft_.reset();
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
    const auto saved = storage::save_workout_draft(config_location(), *draft_);
    if (!saved) {
        status_message = "Could not save the workout: " + saved.error();
        logging::warn(kTarget, "{}", *status_message);
        return;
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
