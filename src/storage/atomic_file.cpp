/*
 * Reads whole files, replaces them through a temporary file and a rename, and keeps a copy of one
 * that cannot be used. The check before a save reads the file, asks the caller's predicate about
 * its text and, when it is unusable, looks for an identical copy before making a new one. It does
 * not write the replacement, so a caller runs it before write_file_atomically and stops when
 * refused is set. An empty optional means success from the writing functions but failure from
 * read_bytes.
 */
#include "storage/atomic_file.hpp"

#include "storage/json_reader.hpp"
#include "storage/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

namespace pelmora::storage {

namespace fs = std::filesystem;

namespace {

std::string error_text(const std::error_code& ec) {
    return ec.message();
}

// Closes the descriptor on every path out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Hands the descriptor over, leaving -1 so that the destructor does not close a number the
    // system may have given to another file by then.
    int release() {
        const int out = fd;
        fd = -1;
        return out;
    }
};

std::string utc_stamp(std::chrono::system_clock::time_point now) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    gmtime_r(&secs, &parts);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &parts);
    return buf;
}

// A copy kept earlier with the same bytes, so that a file left unusable across several starts
// is kept once rather than once per start.
std::optional<fs::path> identical_copy(const fs::path& file, const std::string& prefix) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> bytes;
    // Both the opening and each increment report through ec, so a listing error ends the search as
    // if no copy existed.
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code entry_ec;
        if (!it->path().filename().string().starts_with(prefix) || !it->is_regular_file(entry_ec) ||
            it->file_size(entry_ec) != size) {
            continue;
        }
        // Read only when a name and size match, then reused for the later candidates.
        if (!bytes) bytes = read_bytes(file);
        if (!bytes) return std::nullopt;
        // An unreadable candidate gives an empty optional, which never equals the filled one here.
        if (read_bytes(it->path()) == bytes) return it->path();
    }
    return std::nullopt;
}

}  // namespace

std::string system_error_text(int error_number) {
    return std::error_code(error_number, std::generic_category()).message();
}

std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        // After 4 of 10 bytes the view holds the last 6, and the loop goes on from there.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

void sync_directory(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the rename is what matters
    ::close(fd);
}

FileRead read_text_file(const fs::path& path) {
    FileRead out;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return out;  // Missing

    // Set before the steps that can fail, so that each early return below reports Failed with its
    // text.
    out.status = ReadStatus::Failed;
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        out.error = system_error_text(errno);
        return out;
    }
    std::string bytes;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            out.error = system_error_text(errno);
            return out;
        }
        if (got == 0) break;
        bytes.append(buf, static_cast<std::size_t>(got));
    }
    // Checked on the whole text, as a character of several bytes may be split between two 64 KiB
    // reads.
    if (!json::is_valid_utf8(bytes)) {
        out.error = "stream did not contain valid UTF-8";
        return out;
    }
    out.status = ReadStatus::Ok;
    out.bytes = std::move(bytes);
    return out;
}

std::optional<std::string> write_file_atomically(const fs::path& path, std::string_view bytes,
                                                 const StorageHooks& hooks) {
    // Replacing a symbolic link would cut it loose from the file it points at (a dotfiles
    // folder, say), so the target itself is replaced.
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) target = resolved;
    }
    // In the target's own folder, since a rename cannot cross file systems.
    const fs::path temp = fs::path(target).concat(".tmp");

    // Owner-only from its first byte, also when a left-over temporary file was wider.
    Fd file{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode)};
    if (file.fd < 0) return system_error_text(errno);
    ::fchmod(file.fd, kPrivateFileMode);
    auto fail = [&temp](std::string text) -> std::optional<std::string> {
        ::unlink(temp.c_str());
        return text;
    };
    if (auto err = write_all(file.fd, bytes)) return fail(*err);
    // Before the rename, or a crash could leave the new name pointing at data that never reached
    // the disk.
    if (::fsync(file.fd) != 0) return fail(system_error_text(errno));
    // Released first, so the destructor does not close it again even when this close reports an
    // error.
    if (::close(file.release()) != 0) return fail(system_error_text(errno));

    // A refusing hook leaves the temporary file in place, as a crash here would; the next write to
    // this target truncates it.
    if (hooks.before_replace && !hooks.before_replace(temp)) {
        return "interrupted before replacing " + target.string();
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(system_error_text(errno));
    sync_directory(target.parent_path());
    return std::nullopt;
}

KeptCopy keep_copy_aside(const fs::path& file, std::chrono::system_clock::time_point now) {
    KeptCopy out;
    const std::string prefix = file.filename().string() + ".unreadable-";
    if (auto existing = identical_copy(file, prefix)) {
        out.path = std::move(existing);
        out.kept_before = true;
        return out;
    }
    const std::string base = prefix + utc_stamp(now);
    std::error_code ec;
    // Copies made in the same second get names ending in -2, -3 and so on up to -100.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        fs::path copy =
            file.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        // The link's own status counts, so a dangling link also makes the name taken.
        if (fs::exists(fs::symlink_status(copy, ec))) continue;
        if (fs::copy_file(file, copy, fs::copy_options::none, ec)) {
            make_file_private(copy);
            out.path = std::move(copy);
            return out;
        }
        // A half-written copy would be worse than none.
        std::error_code ignored;
        // Its result goes to a separate code so that ec still holds the copy's error for the text
        // below.
        fs::remove(copy, ignored);
        // A file we may not read can still be moved out of harm's way.
        if (::rename(file.c_str(), copy.c_str()) == 0) {
            out.path = std::move(copy);
            return out;
        }
        out.error = error_text(ec);
        return out;
    }
    out.error = "too many kept copies";
    return out;
}

ReplaceCheck keep_unusable_before_replacing(const fs::path& path,
                                            std::chrono::system_clock::time_point now,
                                            const std::function<bool(std::string_view)>& usable) {
    ReplaceCheck out;
    const FileRead read = read_text_file(path);
    if (read.status == ReadStatus::Missing) return out;
    if (read.status == ReadStatus::Ok && usable(read.bytes)) return out;
    std::error_code ec;
    // A folder, say: no save can replace it, and it is not ours to move.
    if (!fs::is_regular_file(path, ec)) return out;
    KeptCopy copy = keep_copy_aside(path, now);
    if (!copy.path) {
        out.refused = std::move(copy.error);
    } else if (!copy.kept_before) {
        // A copy from an earlier call leaves both fields empty, so the save goes ahead with
        // nothing new to report.
        out.copy_made = std::move(copy.path);
    }
    return out;
}

}  // namespace pelmora::storage
