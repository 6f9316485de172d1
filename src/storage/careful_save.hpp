// Saving over a rider's file that may be unusable: a copy of such a file is kept before
// anything replaces it, then the new bytes are written atomically. Shared by the
// configuration and the ride history; their warnings name the file as `what` ("config",
// "ride history") under their own log target. Main thread.
#pragma once

#include "storage/config_dir.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::storage {

struct FileKind {
    std::string_view log_target;
    std::string_view what;
};

// At load, before the defaults take over: keeps a copy of the regular file at `path` and says
// where (or why not) in a warning. False when the file is there and no copy could be kept.
bool keep_unusable_file(const std::filesystem::path& path, const StorageHooks& hooks,
                        const FileKind& kind);

enum class SaveOutcome { Written, Refused, WriteFailed };
struct CarefulSave {
    SaveOutcome outcome = SaveOutcome::Written;
    std::string error;  // when WriteFailed
};

// Replaces `path` with the bytes `make_bytes` gives, unless the file there cannot be used
// (`usable` rejects its text, or it cannot be read) and no copy of it can be kept: then
// nothing is written, and a warning says so. A copy made now is announced in a warning.
// `make_bytes` runs only once the save may go ahead and may throw; then nothing is written.
CarefulSave save_keeping_unusable(const std::filesystem::path& path, const StorageHooks& hooks,
                                  const FileKind& kind,
                                  const std::function<bool(std::string_view)>& usable,
                                  const std::function<std::string()>& make_bytes);

}  // namespace pelmora::storage
