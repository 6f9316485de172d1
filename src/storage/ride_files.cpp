/*
 * Encodes a ride as a FIT activity and stores it in the rides folder under a name made from its
 * start and title. The bytes go first to a temporary file in that same folder, which is flushed
 * and then hard-linked to the first free name, so a ride's name appears only with the full content
 * behind it. The look-ahead for a free name and the save itself draw on the same sequence of
 * candidates.
 */
#include "storage/ride_files.hpp"
#include "storage/private_files.hpp"

#include "core/local_date_time.hpp"
#include "storage/atomic_file.hpp"
#include "storage/fit/activity_file.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pelmora::storage {
namespace {

// Explicit ASCII ranges keep the result independent of the locale and turn down each byte of a
// multi-byte UTF-8 character.
bool file_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Writes the bytes to a fresh temporary file in `folder` and flushes them; its path.
core::Result<std::filesystem::path> write_temporary(const std::filesystem::path& folder,
                                                    std::string_view bytes) {
    // The temporary file sits beside its target because a hard link cannot cross file systems.
    // mkstemp replaces the X's in place, so afterwards `pattern` holds the real path.
    std::string pattern = (folder / ".ride-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return core::Failure{system_error_text(errno)};
    // mkstemp makes it owner-only, as every file of the rider's is kept.
    ::fchmod(fd, kPrivateFileMode);
    std::optional<std::string> error = write_all(fd, bytes);
    if (!error && fsync(fd) != 0) error = system_error_text(errno);
    // The descriptor is closed even after a failed write, and the first error is the one reported.
    if (close(fd) != 0 && !error) error = system_error_text(errno);
    if (error) {
        unlink(pattern.c_str());
        return core::Failure{*error};
    }
    return std::filesystem::path(pattern);
}

constexpr int kMaxNameTries = 999;

// The n-th name tried for a file meant to be `name`: the name itself, then "-2", "-3"…
std::string nth_name(const std::string& name, int n) {
    // With "a.fit", n = 1 gives "a.fit" and n = 2 gives "a-2.fit".
    if (n == 1) return name;
    const std::string stem = name.ends_with(".fit") ? name.substr(0, name.size() - 4) : name;
    return fmt::format("{}-{}.fit", stem, n);
}

}  // namespace

std::filesystem::path rides_folder(const ConfigLocation& location) {
    return config_dir(location) / "rides";
}

std::string ride_file_title(std::string_view title) {
    std::string out;
    for (const char c : title) {
        // "Über 5 km!" becomes "ber_5_km": separators are not written at the start, and the
        // trailing one is trimmed below.
        if (file_name_char(c)) {
            out.push_back(c);
        } else if (!out.empty() && out.back() != '_') {
            out.push_back('_');
        }
        if (out.size() >= 60) break;
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "Ride" : out;
}

std::string ride_file_name(const core::RideRecord& ride) {
    const core::CivilDateTime t = core::civil(ride.started_at);
    return fmt::format("{:04}-{:02}-{:02}_{:02}{:02}_{}.fit", t.year, t.month, t.day, t.hour,
                       t.minute, ride_file_title(ride.title));
}

std::string ride_file_of(const core::RideRecord& ride) {
    return ride.ride_file.empty() ? ride_file_name(ride) : ride.ride_file;
}

// Nothing is reserved here; the name is settled only when save_ride_file links the file.
std::string free_ride_file_name(const ConfigLocation& location, const core::RideRecord& ride) {
    const std::filesystem::path folder = rides_folder(location);
    const std::string name = ride_file_of(ride);
    std::error_code ec;
    for (int n = 1; n <= kMaxNameTries; ++n) {
        std::string candidate = nth_name(name, n);
        if (!std::filesystem::exists(folder / candidate, ec)) return candidate;
    }
    return name;
}

core::Result<std::filesystem::path> save_ride_file(const ConfigLocation& location,
                                                   const core::RideRecord& ride,
                                                   const core::RideTrack& track,
                                                   const std::vector<core::RideDevice>& devices) {
    const std::filesystem::path folder = rides_folder(location);
    std::error_code ec;
    create_private_directories(folder, ec);
    if (ec) return core::Failure{ec.message()};
    auto temporary = write_temporary(folder, fit::encode_activity(ride, track, devices));
    if (!temporary) return temporary;

    const std::string name = ride_file_of(ride);
    core::Result<std::filesystem::path> result = core::Failure{"no free file name"};
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::filesystem::path target = folder / nth_name(name, n);
        // A link fails on an existing name: no other file is ever replaced.
        if (link(temporary->c_str(), target.c_str()) == 0) {
            result = target;
            // The new name itself must survive a power cut too.
            sync_directory(folder);
            break;
        }
        // Only a taken name is worth another try; a different error ends the search.
        if (errno != EEXIST) {
            result = core::Failure{system_error_text(errno)};
            break;
        }
    }
    // After a successful link this drops just the temporary name, and the data lives on under the
    // target.
    unlink(temporary->c_str());
    return result;
}

}  // namespace pelmora::storage
