// The rider's files are the rider's alone: the configuration holds the companion link's
// secret and the ride history where and when the rider rides. Folders Torvel makes are
// owner-only (0700), files it writes owner-only (0600), and what an earlier version left
// wider is narrowed once at start. Main thread (any thread for the creating calls).
#pragma once

#include <filesystem>
#include <system_error>

namespace pelmora::storage {

inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateDirMode = 0700;

// Like std::filesystem::create_directories, but every folder it makes is owner-only from the
// start. Folders that exist are left as they are.
bool create_private_directories(const std::filesystem::path& dir, std::error_code& ec);

// Narrows the file's mode to owner-only (a copy takes its source's mode); best effort.
void make_file_private(const std::filesystem::path& file);

// Narrows the folder and everything in it (symbolic links are not followed) to owner-only,
// logging one line when anything was wider. Returns how many entries were narrowed.
std::size_t narrow_private_folder(const std::filesystem::path& dir);

}  // namespace pelmora::storage
