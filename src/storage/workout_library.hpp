// The workout library: every workout file found in a fixed list of directories, parsed and
// sorted by category, then name. Loaded at start and on the picker's "Refresh"; a file that
// cannot be read or parsed is skipped with a warning and never stops the load.
//
// Main thread only (it reads files synchronously and logs to
// "pelmora::storage::workout_library").
#pragma once

#include "core/workout.hpp"
#include "storage/zwo_reader.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace pelmora::storage {

struct WorkoutEntry {
    core::Workout workout;

    bool operator==(const WorkoutEntry&) const = default;
};

// The directories to scan, in order, from explicit inputs (tests point these anywhere):
//   working_dir/"workouts" (an empty working_dir gives the relative path "workouts");
//   with E the executable's directory: E/"workouts", parent(E)/"share"/"torvel"/"workouts",
//   parent(E)/"Resources"/"workouts", parent(parent(E))/"workouts", as far as parents exist;
//   dev_dir when not empty;
//   config_dir/"workouts", created first (a failure to create it is ignored).
// A candidate is kept only when it is an existing directory whose path text differs from
// every one kept before (no link or ".." resolution).
std::vector<std::filesystem::path> workout_directories(
    const std::filesystem::path& working_dir,
    const std::optional<std::filesystem::path>& executable, const std::filesystem::path& dev_dir,
    const std::filesystem::path& config_dir);

// The same for this process: the current directory (as the relative "workouts"), the
// running executable, the compiled-in development directory, and `config_dir`.
std::vector<std::filesystem::path> workout_directories(const std::filesystem::path& config_dir);

// Reads and parses one workout file. The error text is "Failed to read {path}: {error}"
// or "XML parse error: {error}" (or the running-time limit's message).
std::variant<core::Workout, std::string> read_workout_file(const std::filesystem::path& path);

// A .zwo file's metadata and raw blocks, read under the same size and encoding limits as
// the library's files.
std::variant<ZwoDocument, std::string> read_zwo_document(const std::filesystem::path& path);

// One entry read from a folder's listing: its path, or the error that kept it from being read.
struct ListedEntry {
    std::filesystem::path path;
    std::error_code error;
};
// Reads a folder's entries one at a time: the next one, or nullopt at the end.
using NextEntry = std::function<std::optional<ListedEntry>()>;
// Starts listing a folder; nullopt when it cannot be listed. Tests pass their own.
using ListFolder = std::function<std::optional<NextEntry>(const std::filesystem::path& dir)>;

// The operating system's listing of `dir`, in the order it gives the entries ("." and ".."
// left out). After an entry that cannot be read, the next call reads on.
std::optional<NextEntry> list_folder(const std::filesystem::path& dir);

// Loads the ".zwo" files of `directories` in order: the first workout of each name wins,
// then a stable byte-wise sort by category, then name. Never fails; problems are logged. A
// folder that cannot be listed is skipped; so is an entry that cannot be read (with a
// warning), and the folder's listing goes on after it.
std::vector<WorkoutEntry> load_workouts_from(const std::vector<std::filesystem::path>& directories,
                                             const ListFolder& list = list_folder);

// The application's library: load_workouts_from(workout_directories(config_dir)).
std::vector<WorkoutEntry> load_workout_library(const std::filesystem::path& config_dir);

}  // namespace pelmora::storage
