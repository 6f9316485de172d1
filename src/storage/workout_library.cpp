#include "storage/workout_library.hpp"

#include "app/logging.hpp"
#include "storage/zwo_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace pelmora::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogTarget = "pelmora::storage::workout_library";

// Workout files are a few kilobytes; anything this large is not one, and reading it whole
// would stall the window and hold its memory.
constexpr std::size_t kMaxWorkoutFileBytes = 16 * 1024 * 1024;

std::string os_error(int code) {
    return std::system_category().message(code);
}

// Index of the first byte that does not belong to well-formed UTF-8, or npos.
std::size_t invalid_utf8_at(std::string_view s) {
    std::size_t i = 0;
    const auto n = s.size();
    while (i < n) {
        // Workout files are nearly all ASCII: skip it eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        if (n - i < len) return i;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b1 < lo || b1 > hi) return i;
        for (std::size_t k = 2; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

// The whole file as UTF-8 text, or the underlying error's text.
std::variant<std::string, std::string> read_text(const fs::path& path) {
    using Result = std::variant<std::string, std::string>;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Result(std::in_place_index<1>, os_error(errno));
    std::string bytes;
    std::string error;
    char buffer[32 * 1024];
    for (;;) {
        const auto got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = os_error(errno);
            break;
        }
        if (got == 0) break;
        if (static_cast<std::size_t>(got) > kMaxWorkoutFileBytes - bytes.size()) {
            error = "file is larger than " + std::to_string(kMaxWorkoutFileBytes >> 20) + " MiB";
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!error.empty()) return Result(std::in_place_index<1>, std::move(error));
    if (const auto at = invalid_utf8_at(bytes); at != std::string_view::npos) {
        return Result(std::in_place_index<1>,
                      "stream did not contain valid UTF-8 (at byte " + std::to_string(at) + ")");
    }
    return Result(std::in_place_index<0>, std::move(bytes));
}

// The extension test of the platform's path type ("a.zwo" and "..zwo" have it, ".zwo"
// does not), without building path objects for every directory entry.
bool has_zwo_extension(const fs::path& path) {
    std::string_view name = path.native();
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    return name.size() > 4 && name.ends_with(".zwo");
}

std::variant<core::Workout, std::string> read_workout_file(const fs::path& path,
                                                           ZwoReader& reader) {
    auto text = read_text(path);
    if (text.index() == 1) {
        return "Failed to read " + path.string() + ": " + std::get<1>(text);
    }
    auto parsed = reader.parse(std::get<0>(text));
    if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
    auto& doc = std::get<ZwoDocument>(parsed);

    auto segments = core::expand_blocks(doc.blocks);
    if (auto* error = std::get_if<std::string>(&segments)) return std::move(*error);

    core::Workout workout;
    if (doc.name) workout.name = std::move(*doc.name);
    if (doc.author) workout.author = std::move(*doc.author);
    if (doc.category) workout.category = std::move(*doc.category);
    if (doc.description) workout.description = std::move(*doc.description);
    workout.path = path;
    workout.segments = std::move(std::get<0>(segments));
    workout.total_secs = core::total_secs(workout.segments);
    return workout;
}

// The parent directory, or nullopt at a root or for a bare name.
std::optional<fs::path> parent_of(const fs::path& p) {
    if (!p.has_relative_path()) return std::nullopt;
    return p.parent_path();
}

std::optional<fs::path> current_executable() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe;
}

// Every ".zwo" entry of the directories, in listing order.
std::vector<fs::path> workout_files_in(const std::vector<fs::path>& directories) {
    std::vector<fs::path> paths;
    for (const auto& dir : directories) {
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (has_zwo_extension(it->path())) paths.push_back(it->path());
        }
    }
    return paths;
}

// Small libraries are read on the calling thread; larger ones spread over a few workers,
// each with its own parser, so a big folder does not hold up the window for long.
unsigned reader_threads(std::size_t files) {
    constexpr std::size_t kFilesPerThread = 64;
    constexpr unsigned kMaxThreads = 4;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto wanted = std::max<std::size_t>(1, files / kFilesPerThread);
    return static_cast<unsigned>(std::min<std::size_t>({wanted, cores, kMaxThreads}));
}

std::vector<std::variant<core::Workout, std::string>> read_workout_files(
    const std::vector<fs::path>& paths) {
    std::vector<std::variant<core::Workout, std::string>> results(paths.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        ZwoReader reader;
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < paths.size();) {
            results[i] = read_workout_file(paths[i], reader);
        }
    };
    std::vector<std::thread> helpers;
    const unsigned threads = reader_threads(paths.size());
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the rest is read here
        }
    }
    work();
    for (auto& helper : helpers) helper.join();
    return results;
}

}  // namespace

std::vector<fs::path> workout_directories(const fs::path& working_dir,
                                          const std::optional<fs::path>& executable,
                                          const fs::path& dev_dir, const fs::path& config_dir) {
    std::vector<fs::path> candidates;
    candidates.push_back(working_dir / "workouts");
    if (executable) {
        if (auto exe_dir = parent_of(*executable)) {
            candidates.push_back(*exe_dir / "workouts");
            if (auto up = parent_of(*exe_dir)) {
                candidates.push_back(*up / "Resources" / "workouts");
                if (auto top = parent_of(*up)) candidates.push_back(*top / "workouts");
            }
        }
    }
    if (!dev_dir.empty()) candidates.push_back(dev_dir);
    if (!config_dir.empty()) {
        auto user_dir = config_dir / "workouts";
        std::error_code ignored;
        fs::create_directories(user_dir, ignored);
        candidates.push_back(std::move(user_dir));
    }

    std::vector<fs::path> dirs;
    for (auto& candidate : candidates) {
        std::error_code ec;
        if (!fs::is_directory(candidate, ec)) continue;
        // Compared as built: the same folder under two spellings is scanned twice.
        if (std::find(dirs.begin(), dirs.end(), candidate) != dirs.end()) continue;
        dirs.push_back(std::move(candidate));
    }
    return dirs;
}

std::vector<fs::path> workout_directories(const fs::path& config_dir) {
    return workout_directories(fs::path(), current_executable(), fs::path(TORVEL_DEV_WORKOUTS_DIR),
                               config_dir);
}

std::variant<core::Workout, std::string> read_workout_file(const fs::path& path) {
    ZwoReader reader;
    return read_workout_file(path, reader);
}

std::vector<WorkoutEntry> load_workouts_from(const std::vector<fs::path>& directories) {
    const auto paths = workout_files_in(directories);
    auto results = read_workout_files(paths);

    // Warnings and first-name-wins follow the listing order, whatever order the files were
    // read in.
    std::vector<WorkoutEntry> entries;
    entries.reserve(results.size());
    std::unordered_set<std::string_view> names;
    names.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (auto* error = std::get_if<std::string>(&results[i])) {
            logging::warn(kLogTarget, "Skipping {}: {}", paths[i].string(), *error);
            continue;
        }
        auto& workout = std::get<core::Workout>(results[i]);
        if (names.contains(workout.name)) continue;
        entries.push_back(WorkoutEntry{std::move(workout)});
        // `entries` never reallocates (reserved above), so the view stays valid.
        names.insert(entries.back().workout.name);
    }
    names.clear();
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const auto& x = a.workout;
        const auto& y = b.workout;
        if (x.category != y.category) return x.category < y.category;
        return x.name < y.name;
    });
    return entries;
}

std::vector<WorkoutEntry> load_workout_library(const fs::path& config_dir) {
    return load_workouts_from(workout_directories(config_dir));
}

}  // namespace pelmora::storage
