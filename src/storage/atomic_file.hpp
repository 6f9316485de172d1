// Whole-file reads and crash-safe whole-file writes for the storage files, and keeping a
// copy of a file that cannot be used before anything replaces it. Main thread.
#pragma once

#include "storage/config_dir.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::storage {

enum class ReadStatus { Ok, Missing, Failed };

struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;  // when Ok
    std::string error;  // when Failed: the system's error text
};

// Missing when the file's metadata cannot be read (usually: no file); Failed when it cannot
// be read whole or is not UTF-8 text.
FileRead read_text_file(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside `path`, flushes it to disk and renames it over
// `path` (through a symbolic link, the link's target is replaced), so a crash or a full disk
// leaves either the old or the new content. Returns the system's error text on failure.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path,
                                                 std::string_view bytes,
                                                 const StorageHooks& hooks = {});

// Copies a regular file to "<name>.unreadable-<UTC yyyymmddThhmmssZ>" in its folder (moving
// it there when it cannot be copied), unless a copy with the same bytes is there already.
// Returns the copy's path, or the error text.
struct KeptCopy {
    std::optional<std::filesystem::path> path;
    std::string error;
    bool kept_before = false;  // the copy is one an earlier call made
};
KeptCopy keep_copy_aside(const std::filesystem::path& file,
                         std::chrono::system_clock::time_point now);

// Before a save replaces `path`: when the file there cannot be used (it cannot be read whole,
// or `usable` rejects its text), a kept copy of it must exist first, and one is made if there
// is none. The save goes ahead unless `refused` is set: then no copy could be kept and the
// file must stay as it is, until a later save manages to keep one.
struct ReplaceCheck {
    std::optional<std::filesystem::path> copy_made;  // a copy made just now
    std::optional<std::string> refused;              // why no copy could be kept
};
ReplaceCheck keep_unusable_before_replacing(const std::filesystem::path& path,
                                            std::chrono::system_clock::time_point now,
                                            const std::function<bool(std::string_view)>& usable);

// The text for an errno value, e.g. "Permission denied".
std::string system_error_text(int error_number);

// The file's bytes as they are (no UTF-8 check); nothing when it cannot be read.
std::optional<std::string> read_bytes(const std::filesystem::path& path);

// Writes every byte (retrying short writes and interruptions); the error text on failure.
std::optional<std::string> write_all(int fd, std::string_view bytes);

// Flushes a folder's entries (a new or renamed name) to disk; best effort.
void sync_directory(const std::filesystem::path& dir);

}  // namespace pelmora::storage
