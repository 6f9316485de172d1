#include "storage/workout_library.hpp"
#include "storage/private_files.hpp"

#include "core/logging.hpp"
#include "storage/erg_reader.hpp"
#include "storage/unicode_text.hpp"
#include "storage/zwo_plain_reader.hpp"
#include "storage/zwo_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace pelmora::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogTarget = "pelmora::storage::workout_library";

// Workout files are a few kilobytes; anything this large is not one, and reading it whole
// would stall the window and hold its memory.
constexpr std::size_t kMaxWorkoutFileBytes = 16 * 1024 * 1024;

// Entries of one folder that may fail to be read one after the other before the rest of that
// folder is given up.
constexpr int kMaxListingFailuresInARow = 4;

std::string os_error(int code) {
    return std::system_category().message(code);
}

// Reads the whole file into `text` (its capacity is reused from file to file), or returns
// the underlying error's text.
std::optional<std::string> read_text(const fs::path& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    std::optional<std::string> error;
    char buffer[32 * 1024];
    for (;;) {
        const auto got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = os_error(errno);
            break;
        }
        if (got == 0) break;
        if (static_cast<std::size_t>(got) > kMaxWorkoutFileBytes - text.size()) {
            error = "file is larger than " + std::to_string(kMaxWorkoutFileBytes >> 20) + " MiB";
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return error;
}

std::optional<std::string> utf8_error(std::string_view text) {
    const auto at = unicode::invalid_utf8_at(text);
    if (at == std::string_view::npos) return std::nullopt;
    return "stream did not contain valid UTF-8 (at byte " + std::to_string(at) + ")";
}

enum class WorkoutFormat { None, Zwo, Erg };

// The file's name without its folder, without building path objects for every entry.
std::string_view file_name_of(const fs::path& path) {
    std::string_view name = path.native();
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    return name;
}

// By extension ("a.zwo" and "..zwo" have one, ".zwo" does not); .erg and .mrc share a reader.
WorkoutFormat format_of(const fs::path& path) {
    const std::string_view name = file_name_of(path);
    if (name.size() <= 4) return WorkoutFormat::None;
    if (name.ends_with(".zwo")) return WorkoutFormat::Zwo;
    if (name.ends_with(".erg") || name.ends_with(".mrc")) return WorkoutFormat::Erg;
    return WorkoutFormat::None;
}

std::variant<core::Workout, std::string> read_erg_file(const fs::path& path, std::string& text) {
    auto error = read_text(path, text);
    if (!error) error = utf8_error(text);
    if (error) return "Failed to read " + path.string() + ": " + *error;
    auto read = read_erg_workout(text, file_name_of(path));
    if (auto* workout = std::get_if<core::Workout>(&read)) workout->path = path;
    return read;
}

std::variant<core::Workout, std::string> read_workout_file(const fs::path& path, ZwoReader& reader,
                                                           std::string& text) {
    auto error = read_text(path, text);
    // The quick reader checks the text is UTF-8 itself; only files it declines need the
    // separate check, which also says where the first bad byte is.
    std::optional<ZwoDocument> plain;
    if (!error) plain = read_plain_zwo(text);
    if (!error && !plain) error = utf8_error(text);
    if (error) return "Failed to read " + path.string() + ": " + *error;
    std::variant<ZwoDocument, std::string> parsed;
    if (plain) {
        parsed = std::move(*plain);
    } else {
        parsed = reader.parse_with_expat(text);
    }
    if (auto* parse_error = std::get_if<std::string>(&parsed)) return std::move(*parse_error);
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
                // An installed program: <prefix>/bin/torvel with its workouts in <prefix>/share.
                candidates.push_back(*up / "share" / "torvel" / "workouts");
                candidates.push_back(*up / "Resources" / "workouts");
                if (auto top = parent_of(*up)) candidates.push_back(*top / "workouts");
            }
        }
    }
    if (!dev_dir.empty()) candidates.push_back(dev_dir);
    if (!config_dir.empty()) {
        auto user_dir = config_dir / "workouts";
        std::error_code ignored;
        create_private_directories(user_dir, ignored);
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

std::variant<ZwoDocument, std::string> read_zwo_document(const fs::path& path) {
    std::string text;
    auto error = read_text(path, text);
    if (!error) error = utf8_error(text);
    if (error) return "Failed to read " + path.string() + ": " + *error;
    return parse_zwo(text);
}

std::variant<core::Workout, std::string> read_workout_file(const fs::path& path) {
    ZwoReader reader;
    std::string text;
    return read_workout_file(path, reader, text);
}

std::optional<NextEntry> list_folder(const fs::path& dir) {
    // Read with readdir itself: after a failed read it carries on from where the system got
    // to, where a directory_iterator would end the listing there.
    DIR* const raw = ::opendir(dir.c_str());
    if (!raw) return std::nullopt;
    std::shared_ptr<DIR> stream(raw, ::closedir);
    return NextEntry([stream, dir]() -> std::optional<ListedEntry> {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(stream.get());
            if (!entry) {
                if (errno == 0) return std::nullopt;
                return ListedEntry{{}, std::error_code(errno, std::generic_category())};
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            return ListedEntry{dir / name, {}};
        }
    });
}

std::vector<WorkoutEntry> load_workouts_from(const std::vector<fs::path>& directories,
                                             const ListFolder& list) {
    std::vector<WorkoutEntry> entries;
    std::unordered_set<std::string> names;
    ZwoReader reader;
    std::string text;
    for (const auto& dir : directories) {
        auto next = list(dir);
        if (!next) continue;
        int failures_in_a_row = 0;
        while (auto listed = (*next)()) {
            if (listed->error) {
                logging::warn(kLogTarget, "Could not read an entry of {}: {}", dir.string(),
                              listed->error.message());
                // A listing that fails at the same place again and again would never end.
                if (++failures_in_a_row == kMaxListingFailuresInARow) break;
                continue;
            }
            failures_in_a_row = 0;
            const auto& path = listed->path;
            const WorkoutFormat format = format_of(path);
            if (format == WorkoutFormat::None) continue;
            auto result = format == WorkoutFormat::Zwo ? read_workout_file(path, reader, text)
                                                       : read_erg_file(path, text);
            if (auto* error = std::get_if<std::string>(&result)) {
                logging::warn(kLogTarget, "Skipping {}: {}", path.string(), *error);
                continue;
            }
            auto& workout = std::get<core::Workout>(result);
            if (!names.insert(workout.name).second) continue;
            entries.push_back(WorkoutEntry{std::move(workout)});
        }
    }
    // Sorting positions rather than whole workouts moves each workout once.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& x = entries[a].workout;
        const auto& y = entries[b].workout;
        if (x.category != y.category) return x.category < y.category;
        return x.name < y.name;
    });
    std::vector<WorkoutEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto i : order) sorted.push_back(std::move(entries[i]));
    return sorted;
}

std::vector<WorkoutEntry> load_workout_library(const fs::path& config_dir) {
    return load_workouts_from(workout_directories(config_dir));
}

}  // namespace pelmora::storage
