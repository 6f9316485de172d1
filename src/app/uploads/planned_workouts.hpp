// The rider's planned workouts from intervals.icu as files in the settings folder's
// "planned/<profile id>/", named "<YYYY-MM-DD>_<event id>.zwo", so that they can be ridden
// offline. Each is read by the workout reader, under its size and running-time limits.
// Main thread.
#pragma once

#include "core/workout.hpp"
#include "intervals/intervals_api.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::app {

inline constexpr const char* kPlannedDirName = "planned";

struct PlannedWorkout {
    std::string date;  // YYYY-MM-DD
    core::Workout workout;
};

// config_dir/planned/<profile id>; empty for an id that is not a plain name.
std::filesystem::path planned_folder(const std::filesystem::path& config_dir,
                                     const std::string& profile_id);

// Replaces the folder's files with the events' workouts. An event whose file the reader
// refuses is left out; the returned texts say which and why.
std::vector<std::string> keep_planned(const std::filesystem::path& folder,
                                      const std::vector<intervals::PlannedEvent>& events);

// The planned workouts from `first` to `last` (YYYY-MM-DD, both included), by date.
std::vector<PlannedWorkout> load_planned(const std::filesystem::path& folder,
                                         const std::string& first, const std::string& last);

// The local date of a moment and the date `days` later, as YYYY-MM-DD.
std::string local_date_text(std::chrono::system_clock::time_point at, int days_later = 0);

}  // namespace pelmora::app
