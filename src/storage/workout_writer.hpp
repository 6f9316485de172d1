// A workout put together in the builder, written as a .zwo file into the settings folder's
// "workouts", where the library finds it again. Main thread.
#pragma once

#include "core/result.hpp"
#include "core/workout_draft.hpp"
#include "storage/config_dir.hpp"

#include <filesystem>
#include <string>

namespace pelmora::storage {

// The workout file's text: the name, author, description and the blocks as written.
std::string zwo_text(const core::WorkoutDraft& draft);

// The folder of the rider's own workouts.
std::filesystem::path own_workouts_folder(const ConfigLocation& location);

// Writes the draft as "<name>.zwo" (the name reduced to safe file-name characters), replacing
// the rider's own file of that name; the path written, or why it could not be.
core::Result<std::filesystem::path> save_workout_draft(const ConfigLocation& location,
                                                       const core::WorkoutDraft& draft);

}  // namespace pelmora::storage
