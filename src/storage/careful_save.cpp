/*
 * Guards the moment when a rider's file is replaced. Loading calls the first function to copy an
 * unusable file early. Saving checks the file again, builds the new bytes and hands them to the
 * atomic write. Each stage that fails returns at once, so the stages after it do not run and the
 * outcome names where it stopped.
 */
#include "storage/careful_save.hpp"

#include "core/logging.hpp"
#include "storage/atomic_file.hpp"

#include <exception>
#include <system_error>

namespace pelmora::storage {

namespace fs = std::filesystem;

bool keep_unusable_file(const fs::path& path, const StorageHooks& hooks, const FileKind& kind) {
    std::error_code ec;
    // Also true for a missing path or a failed status query, so true means nothing stands in the
    // way, not that a copy exists.
    if (!fs::is_regular_file(path, ec)) return true;  // a folder, say: no save can replace it
    const KeptCopy copy = keep_copy_aside(path, hooks.now());
    if (copy.path) {
        logging::warn(kind.log_target, "Kept a copy of the unusable {} at {}", kind.what,
                      copy.path->string());
        return true;
    }
    logging::warn(kind.log_target, "Could not keep a copy of the {} at {}: {}", kind.what,
                  path.string(), copy.error);
    return false;
}

CarefulSave save_keeping_unusable(const fs::path& path, const StorageHooks& hooks,
                                  const FileKind& kind,
                                  const std::function<bool(std::string_view)>& usable,
                                  const std::function<std::string()>& make_bytes) {
    // The rider's file may have been unusable at start with no copy kept then (or broken
    // since): it is replaced only once a copy of it exists.
    const ReplaceCheck check = keep_unusable_before_replacing(path, hooks.now(), usable);
    if (check.refused) {
        logging::warn(kind.log_target,
                      "Not saving {} to {}: could not keep a copy of the unusable file there: {}",
                      kind.what, path.string(), *check.refused);
        // Already logged above, which is why AppConfig::save reports only WriteFailed.
        return {SaveOutcome::Refused, *check.refused};
    }
    if (check.copy_made) {
        logging::warn(kind.log_target, "Kept a copy of the unusable {} at {}", kind.what,
                      check.copy_made->string());
    }
    std::string bytes;
    try {
        // Called after the check, so a throw here can still leave a new copy behind.
        bytes = make_bytes();
    } catch (const std::exception& e) {
        return {SaveOutcome::WriteFailed, e.what()};
    }
    if (auto error = write_file_atomically(path, bytes, hooks)) {
        return {SaveOutcome::WriteFailed, *error};
    }
    // The defaults of CarefulSave mean Written with no error.
    return {};
}

}  // namespace pelmora::storage
