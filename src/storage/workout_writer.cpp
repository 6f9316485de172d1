#include "storage/workout_writer.hpp"
#include "storage/private_files.hpp"

#include "storage/atomic_file.hpp"
#include "storage/ride_files.hpp"
#include "storage/workout_library.hpp"

#include <fmt/format.h>

namespace pelmora::storage {
namespace {

// Text and attribute values with the five characters XML reserves escaped.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Fractions of FTP as written by hand: up to four decimals, no trailing zeros.
std::string fraction(float f) {
    std::string s = fmt::format("{:.4f}", f);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

std::string zwo_text(const core::WorkoutDraft& draft) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workout_file>\n";
    out += fmt::format("    <author>{}</author>\n", escaped("Me"));
    out += fmt::format("    <name>{}</name>\n", escaped(draft.name));
    out += fmt::format("    <description>{}</description>\n", escaped(draft.description));
    out += "    <category>My Workouts</category>\n    <sportType>bike</sportType>\n";
    out += "    <workout>\n";
    for (const core::RawBlock& b : draft.raw_blocks()) {
        const std::string cadence =
            b.cadence ? fmt::format(" Cadence=\"{}\"", *b.cadence) : std::string();
        if (b.kind == "IntervalsT") {
            out += fmt::format(
                "        <IntervalsT Repeat=\"{}\" OnDuration=\"{}\" OffDuration=\"{}\" "
                "OnPower=\"{}\" OffPower=\"{}\"{}/>\n",
                b.repeat, b.on_duration.value_or(0), b.off_duration.value_or(0),
                fraction(b.on_power.value_or(0)), fraction(b.off_power.value_or(0)), cadence);
        } else if (b.power) {
            out += fmt::format("        <{} Duration=\"{}\" Power=\"{}\"{}/>\n", b.kind, b.duration,
                               fraction(*b.power), cadence);
        } else {
            out += fmt::format("        <{} Duration=\"{}\" PowerLow=\"{}\" PowerHigh=\"{}\"{}/>\n",
                               b.kind, b.duration, fraction(b.power_low.value_or(0)),
                               fraction(b.power_high.value_or(0)), cadence);
        }
    }
    out += "    </workout>\n</workout_file>\n";
    return out;
}

std::filesystem::path own_workouts_folder(const ConfigLocation& location) {
    return config_dir(location) / "workouts";
}

std::filesystem::path own_workout_path(const ConfigLocation& location, const std::string& name) {
    return own_workouts_folder(location) / (ride_file_title(name) + ".zwo");
}

core::Result<std::filesystem::path> save_workout_draft(const ConfigLocation& location,
                                                       const core::WorkoutDraft& draft) {
    const auto folder = own_workouts_folder(location);
    std::error_code ec;
    create_private_directories(folder, ec);
    if (ec) return core::Failure{ec.message()};
    const auto path = own_workout_path(location, draft.name);
    if (auto error = write_file_atomically(path, zwo_text(draft), location.hooks)) {
        return core::Failure{*error};
    }
    return path;
}

}  // namespace pelmora::storage

namespace pelmora::storage {

std::variant<core::WorkoutDraft, std::string> read_workout_draft(
    const std::filesystem::path& path) {
    if (path.extension() != ".zwo") return std::string("Only .zwo workouts open in the builder");
    auto read = read_zwo_document(path);
    if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
    auto& doc = std::get<ZwoDocument>(read);
    auto draft = core::draft_from_blocks(doc.name.value_or(path.stem().string()),
                                         doc.description.value_or(""), doc.blocks);
    if (draft.blocks.empty()) return std::string("This workout has no blocks the builder knows");
    return draft;
}

bool is_own_workout(const ConfigLocation& location, const std::filesystem::path& path) {
    return !path.empty() && path.parent_path() == own_workouts_folder(location);
}

std::optional<std::string> delete_own_workout(const ConfigLocation& location,
                                              const std::filesystem::path& path) {
    // Only the rider's own files: a shipped workout is never removed from here.
    if (!is_own_workout(location, path)) return std::string("not one of your own workouts");
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) && ec) return ec.message();
    return std::nullopt;
}

}  // namespace pelmora::storage
