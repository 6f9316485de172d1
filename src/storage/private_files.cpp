/*
 * Makes folders owner-only as they are created and takes excess permission bits off entries that
 * already exist. Creation walks up from the wanted path to the first ancestor present, then makes
 * the absent ones outermost first. Narrowing runs from a folder down through its tree and checks
 * type and owner before each chmod; an entry whose chmod fails is just not counted.
 */
#include "storage/private_files.hpp"

#include "core/logging.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTarget = "pelmora::storage::private_files";

// Narrows one entry that is wider than `mode`; true when it did.
bool narrow(const fs::path& path, mode_t mode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return false;
    // Only what is ours: a folder shared in by someone else is not changed.
    if (info.st_uid != ::geteuid()) return false;
    // The mask 07777 drops the file type and keeps the permission and special bits. For mode 0600,
    // a file at 0644 has 0044 too many and becomes 0600, while one at 0400 is left alone.
    if ((info.st_mode & 07777 & ~mode) == 0) return false;
    return ::chmod(path.c_str(), info.st_mode & 07777 & mode) == 0;
}

}  // namespace

bool create_private_directories(const fs::path& dir, std::error_code& ec) {
    ec.clear();
    std::vector<fs::path> missing;
    // With only a present, a/b/c puts a/b/c and then a/b on the list. A link counts as present
    // even when its target is gone.
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        std::error_code status_ec;
        if (fs::exists(fs::symlink_status(p, status_ec))) break;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted: another process may have made the folder since the walk.
        if (::mkdir(it->c_str(), kPrivateDirMode) != 0 && errno != EEXIST) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
    }
    if (!fs::is_directory(dir, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return !missing.empty();
}

void make_file_private(const fs::path& file) {
    ::chmod(file.c_str(), kPrivateFileMode);
}

std::size_t narrow_private_folder(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec))) return 0;
    std::size_t narrowed = narrow(dir, kPrivateDirMode);
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        if (type == fs::file_type::directory) {
            narrowed += narrow(it->path(), kPrivateDirMode);
        } else if (type == fs::file_type::regular) {
            narrowed += narrow(it->path(), kPrivateFileMode);
        }
    }
    if (narrowed > 0) {
        logging::info(kTarget, "Made {} files and folders in {} readable by this user only",
                      narrowed, dir.string());
    }
    return narrowed;
}

}  // namespace pelmora::storage
