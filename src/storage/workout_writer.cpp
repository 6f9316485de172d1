#include "storage/workout_writer.hpp"

#include "storage/atomic_file.hpp"
#include "storage/ride_files.hpp"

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
        if (b.kind == "IntervalsT") {
            out += fmt::format(
                "        <IntervalsT Repeat=\"{}\" OnDuration=\"{}\" OffDuration=\"{}\" "
                "OnPower=\"{}\" OffPower=\"{}\"/>\n",
                b.repeat, b.on_duration.value_or(0), b.off_duration.value_or(0),
                fraction(b.on_power.value_or(0)), fraction(b.off_power.value_or(0)));
        } else if (b.power) {
            out += fmt::format("        <{} Duration=\"{}\" Power=\"{}\"/>\n", b.kind, b.duration,
                               fraction(*b.power));
        } else {
            out += fmt::format("        <{} Duration=\"{}\" PowerLow=\"{}\" PowerHigh=\"{}\"/>\n",
                               b.kind, b.duration, fraction(b.power_low.value_or(0)),
                               fraction(b.power_high.value_or(0)));
        }
    }
    out += "    </workout>\n</workout_file>\n";
    return out;
}

std::filesystem::path own_workouts_folder(const ConfigLocation& location) {
    return config_dir(location) / "workouts";
}

core::Result<std::filesystem::path> save_workout_draft(const ConfigLocation& location,
                                                       const core::WorkoutDraft& draft) {
    const auto folder = own_workouts_folder(location);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return core::Failure{ec.message()};
    const auto path = folder / (ride_file_title(draft.name) + ".zwo");
    if (auto error = write_file_atomically(path, zwo_text(draft), location.hooks)) {
        return core::Failure{*error};
    }
    return path;
}

}  // namespace pelmora::storage
