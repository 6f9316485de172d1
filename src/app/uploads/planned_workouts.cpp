/*
 * Keeps a rider's planned workouts on disk and reads them back by date. The two halves share no
 * state in memory: keep_planned puts the date into each file name, and load_planned selects by
 * that name before it opens a file. planned_folder gives both their folder, and an empty path from
 * it makes both return an empty list. An event's file is written, read as a check and only then
 * renamed into place, and files that did not earn a place in the kept list are swept out last.
 */
#include "app/uploads/planned_workouts.hpp"
#include "storage/private_files.hpp"

#include "core/local_date_time.hpp"
#include "core/logging.hpp"
#include "storage/atomic_file.hpp"
#include "storage/workout_library.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::planned";

// Profile and event ids become parts of a path, so only 1 to 64 letters, digits, '-' and '_' pass.
// With no dot or slash allowed, an id like "../x" cannot lead out of the folder.
bool plain_name(const std::string& text) {
    return !text.empty() && text.size() <= 64 &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

}  // namespace

std::filesystem::path planned_folder(const std::filesystem::path& config_dir,
                                     const std::string& profile_id) {
    if (!plain_name(profile_id)) return {};
    return config_dir / kPlannedDirName / profile_id;
}

std::vector<std::string> keep_planned(const std::filesystem::path& folder,
                                      const std::vector<intervals::PlannedEvent>& events) {
    std::vector<std::string> skipped;
    if (folder.empty()) return skipped;
    std::error_code ec;
    storage::create_private_directories(folder, ec);
    std::vector<std::filesystem::path> kept;
    for (const auto& event : events) {
        // Such an event is passed over without a text in the result, and a file stored for it
        // earlier is swept out below.
        if (!core::is_date_text(event.date) || !plain_name(event.id)) continue;
        const auto path = folder / (event.date + "_" + event.id + ".zwo");
        // The new file is written and read beside the old one, which stays the offline copy
        // unless the new one replaces it: a full disk must not cost the rider both.
        const auto incoming = folder / (event.date + "_" + event.id + ".incoming.zwo");
        if (auto error = storage::write_file_atomically(incoming, event.zwo)) {
            skipped.push_back(fmt::format("{}: {}", event.name, *error));
            std::filesystem::remove(incoming, ec);
            // The old copy has to be listed as kept, or the sweep at the end would delete it.
            if (std::filesystem::exists(path, ec)) kept.push_back(path);
            continue;
        }
        const auto read = storage::read_workout_file(incoming);
        if (const auto* error = std::get_if<std::string>(&read)) {
            logging::warn(kTarget, "Skipped the planned workout \"{}\": {}", event.name, *error);
            skipped.push_back(fmt::format("{}: {}", event.name, *error));
            std::filesystem::remove(incoming, ec);
            continue;
        }
        std::filesystem::rename(incoming, path, ec);
        if (ec) {
            // The message is taken before the removal, which overwrites the same error code.
            skipped.push_back(fmt::format("{}: {}", event.name, ec.message()));
            std::filesystem::remove(incoming, ec);
            if (std::filesystem::exists(path, ec)) kept.push_back(path);
            continue;
        }
        kept.push_back(path);
    }
    // What the calendar no longer holds goes.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // A leftover "….incoming.zwo" also has the extension ".zwo" and is never in the kept list,
        // so the sweep clears it too.
        if (entry.path().extension() != ".zwo") continue;
        if (std::find(kept.begin(), kept.end(), entry.path()) == kept.end()) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
    return skipped;
}

std::vector<PlannedWorkout> load_planned(const std::filesystem::path& folder,
                                         const std::string& first, const std::string& last) {
    std::vector<PlannedWorkout> planned;
    if (folder.empty()) return planned;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // 11 is the ten characters of the date and the underscore after it.
        if (entry.path().extension() != ".zwo" || name.size() < 11) continue;
        const std::string date = name.substr(0, 10);
        // Dates written as YYYY-MM-DD sort as text in calendar order, so plain string comparison
        // is enough for both bounds.
        if (!core::is_date_text(date) || date < first || date > last) continue;
        auto read = storage::read_workout_file(entry.path());
        if (auto* workout = std::get_if<core::Workout>(&read)) {
            planned.push_back({date, std::move(*workout)});
        } else {
            logging::warn(kTarget, "Skipped the planned workout {}: {}", name,
                          std::get<std::string>(read));
        }
    }
    // A directory is listed in no particular order; the path settles the order of workouts on the
    // same day.
    std::sort(planned.begin(), planned.end(), [](const auto& a, const auto& b) {
        return std::tie(a.date, a.workout.path) < std::tie(b.date, b.workout.path);
    });
    return planned;
}

std::string local_date_text(std::chrono::system_clock::time_point at, int days_later) {
    const core::CivilDateTime c = core::civil(core::to_local(at));
    // The days are added to a calendar date, not to the moment, so a clock change cannot shift the
    // result. Month ends carry over: 30 April and 2 days later gives 2 May.
    const std::chrono::year_month_day day{
        std::chrono::sys_days{std::chrono::year{c.year} / std::chrono::month{c.month} /
                              std::chrono::day{c.day}} +
        std::chrono::days{days_later}};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()),
                       static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

}  // namespace pelmora::app
