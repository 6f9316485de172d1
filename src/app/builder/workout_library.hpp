// The workouts the ride setup's picker lists: the shipped ones, the rider's own, the built-in
// ramp test and the planned workouts the rider picked. Main thread.
#pragma once

#include "core/workout.hpp"
#include "core/workout_draft.hpp"
#include "storage/workout_library.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace pelmora::app {

class WorkoutLibrary {
  public:
    using Folders = std::function<std::vector<std::filesystem::path>()>;
    explicit WorkoutLibrary(Folders folders);

    const std::vector<storage::WorkoutEntry>& entries() const { return entries_; }
    // Reads the folders again (the picker's "Refresh", a saved or deleted workout).
    void reload();
    // The entry of the workout, added at the end when the library lacks it (a planned one).
    std::size_t index_of(const core::Workout& workout);
    std::optional<std::size_t> index_of_file(const std::filesystem::path& path) const;
    // The entry's duration, IF and TSS at this FTP, worked out once per entry and FTP: the
    // picker lists them every frame.
    const core::DraftFigures& figures(std::size_t index, std::uint16_t ftp) const;

    // Tests and benchmarks: the library holds exactly these.
    void set_for_tests(std::vector<storage::WorkoutEntry> entries) {
        entries_ = std::move(entries);
        figures_.clear();
    }

  private:
    Folders folders_;
    std::vector<storage::WorkoutEntry> entries_;
    struct KnownFigures {
        std::uint16_t ftp = 0;
        core::DraftFigures figures;
    };
    mutable std::vector<std::optional<KnownFigures>> figures_;  // by entry
};

}  // namespace pelmora::app
