/*
 * Turns a builder draft into .zwo text and back, and manages the files in the rider's own workouts
 * folder. Saving builds the path and the text from the draft and hands both to the atomic writer.
 * Opening goes the other way: the file is parsed to a ZwoDocument, its blocks become a draft, and
 * the two are compared to tell the caller what a later save would change. No state is kept between
 * calls; own_workouts_folder decides both where files are saved and which may be deleted.
 */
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
    // One pass over the input, so the ampersand of a reference just added is not escaped a second
    // time: "a<b" gives "a&lt;b".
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

// An attribute's value: line ends and tabs as character references, which XML would
// otherwise read back as spaces.
std::string attribute_escaped(std::string_view text) {
    std::string out;
    // The reserved characters have to be escaped first. Done afterwards, the ampersand of "&#10;"
    // would itself be escaped and the line end would read back as literal text.
    for (const char c : escaped(text)) {
        if (c == '\n') {
            out += "&#10;";
        } else if (c == '\r') {
            out += "&#13;";
        } else if (c == '\t') {
            out += "&#9;";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Fractions of FTP as written by hand: up to four decimals, no trailing zeros.
std::string fraction(float f) {
    // The four fixed decimals guarantee a point, which stops the loop before it can eat zeros of
    // the whole part: 0.85 goes from "0.8500" to "0.85", and 10 from "10.0000" over "10." to "10".
    std::string s = fmt::format("{:.4f}", f);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// The block element's end: empty, or holding its text events.
std::string block_close(const core::RawBlock& b) {
    // The caller has written the start tag up to its last attribute, without the closing bracket;
    // this supplies the rest.
    if (b.texts.empty()) return "/>\n";
    std::string out = ">\n";
    for (const core::BlockText& t : b.texts) {
        const std::string duration =
            t.duration_secs ? fmt::format(" duration=\"{}\"", *t.duration_secs) : std::string();
        out += fmt::format("            <textevent timeoffset=\"{}\" message=\"{}\"{}/>\n",
                           t.offset_secs, attribute_escaped(t.message), duration);
    }
    // The end tag repeats b.kind, so the start tag must have been written with the same kind.
    return out + fmt::format("        </{}>\n", b.kind);
}

}  // namespace

std::string zwo_text(const core::WorkoutDraft& draft) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workout_file>\n";
    out += fmt::format("    <author>{}</author>\n", escaped(draft.author));
    out += fmt::format("    <name>{}</name>\n", escaped(draft.name));
    out += fmt::format("    <description>{}</description>\n", escaped(draft.description));
    out += fmt::format("    <category>{}</category>\n", escaped(draft.category));
    out += "    <sportType>bike</sportType>\n";
    if (!draft.tags.empty()) {
        out += "    <tags>\n";
        for (const std::string& tag : draft.tags) {
            out += fmt::format("        <tag name=\"{}\"/>\n", attribute_escaped(tag));
        }
        out += "    </tags>\n";
    }
    out += "    <workout>\n";
    for (const core::RawBlock& b : draft.raw_blocks()) {
        // Each cadence attribute brings its own leading space, so the string can follow any of the
        // three start tags below and adds nothing when the block has no cadence.
        std::string cadence =
            b.cadence ? fmt::format(" Cadence=\"{}\"", *b.cadence) : std::string();
        if (b.cadence_resting) cadence += fmt::format(" CadenceResting=\"{}\"", *b.cadence_resting);
        // Intervals carry a repeat count and an on/off pair instead of one Duration. A value the
        // block lacks is written as 0.
        if (b.kind == "IntervalsT") {
            out += fmt::format(
                "        <IntervalsT Repeat=\"{}\" OnDuration=\"{}\" OffDuration=\"{}\" "
                "OnPower=\"{}\" OffPower=\"{}\"{}",
                b.repeat, b.on_duration.value_or(0), b.off_duration.value_or(0),
                fraction(b.on_power.value_or(0)), fraction(b.off_power.value_or(0)), cadence);
        } else if (b.power) {
            out += fmt::format("        <{} Duration=\"{}\" Power=\"{}\"{}", b.kind, b.duration,
                               fraction(*b.power), cadence);
        } else {
            // Blocks without a single power end up here, whatever their kind; a missing end of the
            // range is written as 0.
            out += fmt::format("        <{} Duration=\"{}\" PowerLow=\"{}\" PowerHigh=\"{}\"{}",
                               b.kind, b.duration, fraction(b.power_low.value_or(0)),
                               fraction(b.power_high.value_or(0)), cadence);
        }
        out += block_close(b);
    }
    out += "    </workout>\n</workout_file>\n";
    return out;
}

// The same "workouts" subfolder that workout_directories adds for its config_dir, which is how the
// library finds a saved draft.
std::filesystem::path own_workouts_folder(const ConfigLocation& location) {
    return config_dir(location) / "workouts";
}

// Names that ride_file_title reduces to the same title share one path, so saving the second
// replaces the first.
std::filesystem::path own_workout_path(const ConfigLocation& location, const std::string& name) {
    return own_workouts_folder(location) / (ride_file_title(name) + ".zwo");
}

core::Result<std::filesystem::path> save_workout_draft(const ConfigLocation& location,
                                                       const core::WorkoutDraft& draft) {
    const auto folder = own_workouts_folder(location);
    std::error_code ec;
    // The folder may not exist before the first save, so it is made before the file is written; a
    // failure here ends the save with the system's message.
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

namespace {

// The block kinds the builder writes back under the name the file gave them.
bool kept_kind(std::string_view kind) {
    // Narrower than the reader's list of block kinds: SolidState, MaxEffort and Freeride are read,
    // but make not_kept report a difference.
    return kind == "Warmup" || kind == "Cooldown" || kind == "Ramp" || kind == "SteadyState" ||
           kind == "FreeRide" || kind == "IntervalsT";
}

// Gives the first difference found, or nothing. Kinds are checked before the counts, so a file
// with five known blocks and a draft with four gets the message about durations.
std::optional<std::string> not_kept(const ZwoDocument& doc, const core::WorkoutDraft& draft) {
    for (const core::RawBlock& b : doc.blocks) {
        if (!kept_kind(b.kind)) return fmt::format("the builder does not write {} blocks", b.kind);
    }
    if (draft.blocks.size() != doc.blocks.size()) {
        return std::string("the builder leaves out its blocks without a duration");
    }
    // The rest rides as the file does: the builder's powers are whole tenths of a percent,
    // so a finer fraction moves by 0.05 % of FTP at most, which no trainer holds apart.
    return std::nullopt;
}

}  // namespace

// For callers that need only the draft: the not_kept reason is dropped here.
std::variant<core::WorkoutDraft, std::string> read_workout_draft(
    const std::filesystem::path& path) {
    auto read = read_workout_file_draft(path);
    if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
    return std::move(std::get<WorkoutFileDraft>(read).draft);
}

std::variant<WorkoutFileDraft, std::string> read_workout_file_draft(
    const std::filesystem::path& path) {
    // The comparison is case-sensitive, and .erg and .mrc files, which the library does load, are
    // turned away too.
    if (path.extension() != ".zwo") return std::string("Only .zwo workouts open in the builder");
    auto read = read_zwo_document(path);
    if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
    auto& doc = std::get<ZwoDocument>(read);
    // A file without a name element takes its file name, so "Hill Repeats.zwo" opens as "Hill
    // Repeats".
    auto draft = core::draft_from_blocks(doc.name.value_or(path.stem().string()),
                                         doc.description.value_or(""), doc.blocks);
    // What the page does not show goes back into the file as it came.
    if (doc.author) draft.author = std::move(*doc.author);
    if (doc.category) draft.category = std::move(*doc.category);
    draft.tags = std::move(doc.tags);
    if (draft.blocks.empty()) return std::string("This workout has no blocks the builder knows");
    // Has to be worked out before the next line moves the draft away. A reason does not fail the
    // read: it travels beside the draft for the caller to act on.
    auto reason = not_kept(doc, draft);
    return WorkoutFileDraft{std::move(draft), std::move(reason)};
}

// Compares path text only, without resolving links or "..", and does not check that the file
// exists. A file in a subfolder does not count as the rider's own.
bool is_own_workout(const ConfigLocation& location, const std::filesystem::path& path) {
    return !path.empty() && path.parent_path() == own_workouts_folder(location);
}

std::optional<std::string> delete_own_workout(const ConfigLocation& location,
                                              const std::filesystem::path& path) {
    // Only the rider's own files: a shipped workout is never removed from here.
    if (!is_own_workout(location, path)) return std::string("not one of your own workouts");
    std::error_code ec;
    // remove returns false without an error when the file is already gone, and that counts as
    // deleted.
    if (!std::filesystem::remove(path, ec) && ec) return ec.message();
    return std::nullopt;
}

}  // namespace pelmora::storage
