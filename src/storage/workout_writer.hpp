// A workout put together in the builder, written as a .zwo file into the settings folder's
// "workouts", where the library finds it again. Main thread.
#pragma once

#include "core/result.hpp"
#include "core/workout_draft.hpp"
#include "storage/config_dir.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace pelmora::storage {

// The workout file's text: the name, author, description, category, tags and the blocks
// (with their text events) as written.
std::string zwo_text(const core::WorkoutDraft& draft);

// The folder of the rider's own workouts.
std::filesystem::path own_workouts_folder(const ConfigLocation& location);

// Where a workout of this name is saved: "<name>.zwo" in the folder of the rider's own.
std::filesystem::path own_workout_path(const ConfigLocation& location, const std::string& name);

// Writes the draft as "<name>.zwo" (the name reduced to safe file-name characters), replacing
// the rider's own file of that name; the path written, or why it could not be.
core::Result<std::filesystem::path> save_workout_draft(const ConfigLocation& location,
                                                       const core::WorkoutDraft& draft);

// A .zwo file's blocks as a draft to edit again, or why it cannot be one.
std::variant<core::WorkoutDraft, std::string> read_workout_draft(const std::filesystem::path& path);

struct WorkoutFileDraft {
    core::WorkoutDraft draft;
    // Why the draft, written back, would not be the file: blocks the builder writes under
    // another name or leaves out. Nothing when it would.
    std::optional<std::string> not_kept;
};
std::variant<WorkoutFileDraft, std::string> read_workout_file_draft(
    const std::filesystem::path& path);

// Whether the file lies in the folder of the rider's own workouts.
bool is_own_workout(const ConfigLocation& location, const std::filesystem::path& path);

// Removes one of the rider's own workout files; why not, when it could not be.
std::optional<std::string> delete_own_workout(const ConfigLocation& location,
                                              const std::filesystem::path& path);

}  // namespace pelmora::storage
