// The workout builder: a draft made block by block, from the usual shape or from a library
// workout (the rider's own to edit, a shipped one as a copy), saved as the rider's own
// workout file. The model reloads the library and selects the saved workout. Main thread.
#pragma once

#include "core/result.hpp"
#include "core/workout_draft.hpp"
#include "storage/config_dir.hpp"
#include "storage/workout_library.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

class WorkoutBuilder {
  public:
    const std::optional<core::WorkoutDraft>& draft() const { return draft_; }
    // The draft copies a shipped workout; saving makes a new file of the rider's own.
    bool is_copy() const { return is_copy_; }
    // Why one of the rider's own files opened as a copy: writing it back would lose some of
    // it. Nothing for a shipped workout or a file kept whole.
    const std::optional<std::string>& copy_reason() const { return copy_reason_; }

    // Warm up, the work, cool down: where a new workout starts.
    void open_new();
    // A workout file; why not when it cannot be opened here.
    std::optional<std::string> open(const storage::ConfigLocation& location,
                                    const std::filesystem::path& path);
    void close();

    // The page's edit of the name, description and block fields; the file it came from stays.
    void edit(core::WorkoutDraft draft);
    void add_block(core::BlockKind kind);
    void remove_block(std::size_t index);
    void duplicate_block(std::size_t index);
    void move_block(std::size_t index, int by);  // -1 up, +1 down

    // Writes the draft as the rider's own workout (a rename removes the old file once the new
    // one is written): the file written, or the status line's reason.
    core::Result<std::filesystem::path> save(const storage::ConfigLocation& location,
                                             const std::vector<storage::WorkoutEntry>& library);
    // Removes the rider's own file the draft was opened from; why not when it could not.
    std::optional<std::string> delete_own(const storage::ConfigLocation& location);

  private:
    std::optional<core::WorkoutDraft> draft_;
    bool is_copy_ = false;
    std::optional<std::string> copy_reason_;
};

}  // namespace pelmora::app
