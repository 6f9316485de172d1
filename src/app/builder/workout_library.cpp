/*
 * Holds the picker's workouts in display order, with a cache of their figures matched by position.
 * `reload` rebuilds the list and so invalidates indexes handed out earlier, while `index_of` only
 * appends and leaves them valid.
 */
#include "app/builder/workout_library.hpp"

#include "core/logging.hpp"
#include "core/ramp_test.hpp"

#include <algorithm>
#include <tuple>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app";

}  // namespace

WorkoutLibrary::WorkoutLibrary(Folders folders) : folders_(std::move(folders)) {
    reload();
}

// Entries that `index_of` appended are dropped here unless the folders hold them too.
void WorkoutLibrary::reload() {
    entries_ = storage::load_workouts_from(folders_());
    // Needed even if the entry count stays the same: `figures` compares sizes only and would
    // otherwise serve another workout's numbers.
    figures_.clear();
    // The built-in ramp test joins the files in the picker's order (category, then name).
    core::Workout ramp = core::ramp_test_workout();
    // Finds the first entry that sorts after the ramp test, which relies on the loaded entries
    // already being sorted.
    const auto place = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return std::tie(e.workout.category, e.workout.name) > std::tie(ramp.category, ramp.name);
    });
    // A file with the ramp test's name takes its place.
    if (std::none_of(entries_.begin(), entries_.end(),
                     [&](const auto& e) { return e.workout.name == ramp.name; })) {
        entries_.insert(place, storage::WorkoutEntry{std::move(ramp)});
    }
    logging::info(kTarget, "Workout library: {} workouts", entries_.size());
}

std::size_t WorkoutLibrary::index_of(const core::Workout& workout) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const storage::WorkoutEntry& e) { return e.workout == workout; });
    if (it == entries_.end()) {
        entries_.push_back(storage::WorkoutEntry{workout});
        // `push_back` may reallocate, so the iterator is taken anew.
        it = std::prev(entries_.end());
    }
    return static_cast<std::size_t>(it - entries_.begin());
}

std::optional<std::size_t> WorkoutLibrary::index_of_file(const std::filesystem::path& path) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].workout.path == path) return i;
    }
    return std::nullopt;
}

const core::DraftFigures& WorkoutLibrary::figures(std::size_t index, std::uint16_t ftp) const {
    // Entries appended since the last call get empty slots; figures already known are kept.
    if (figures_.size() != entries_.size()) figures_.resize(entries_.size());
    std::optional<KnownFigures>& known = figures_.at(index);
    // A change of FTP, say 250 to 255, recomputes only the entry asked for.
    if (!known || known->ftp != ftp) {
        known = KnownFigures{ftp, core::draft_figures(entries_[index].workout, ftp)};
    }
    return known->figures;
}

}  // namespace pelmora::app
