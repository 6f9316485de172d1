/*
 * Turns the text of a workout file into a core::Workout, or into an error string at the first line
 * it can't accept. One pass over the lines gathers points, texts and names, with the latest
 * section tag deciding how a line is read. A second pass joins neighbouring points into segments,
 * and both segments and texts are then shifted so that the workout starts at second 0. The column
 * line must come before the data, because it alone tells watts from percent.
 */
#include "storage/erg_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace pelmora::storage {
namespace {

// None holds before the first tag and after an [END ...] tag. Blank lines, comments and tags are
// accepted there, other text is an error.
enum class Section { None, Header, Data, Text };

// The casts matter here and in upper: the <cctype> functions are undefined for a negative char,
// which a UTF-8 byte above 127 is wherever char is signed.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Words separated by any run of spaces or tabs.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        // Trailing blanks end the inner loops with i equal to start, so no empty word is added.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// The whole word must be a number: "12x" stops short of its end and gives nothing, as does an
// empty word. from_chars also reads "inf" and "nan", which the finite test keeps out.
std::optional<double> number(std::string_view s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string fail(std::size_t line, std::string_view what) {
    return fmt::format("Workout file line {}: {}", line, what);
}

// Cuts at the last dot, so "ride.v2.erg" gives "ride.v2". A dot in first place is kept, because
// cutting there would leave an empty name.
std::string stem(std::string_view file_name) {
    const auto dot = file_name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file_name
                                                                 : file_name.substr(0, dot));
}

// One data row in the file's own units. Conversion to seconds and to a fraction of FTP waits until
// the segments are built.
struct Point {
    double minute;
    double value;
};

}  // namespace

std::variant<core::Workout, std::string> read_erg_workout(std::string_view text,
                                                          std::string_view file_name) {
    // A byte-order mark left in place would hide the '[' of a tag on the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    core::Workout w;
    w.author = "";
    w.category = "Imported";
    std::optional<bool> percent;  // from the column line
    std::optional<std::string> name, description;
    std::vector<Point> points;
    Section section = Section::None;
    bool had_header = false;
    bool had_data = false;
    std::size_t line_no = 0;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline consumes the rest, which ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++line_no;
        line = trim(line);  // also a Windows line end's '\r'
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::string tag = upper(line);
            if (tag == "[COURSE HEADER]") {
                // A second column line would turn the rows read so far from watts into
                // percent (or back): the file cannot say which it means.
                if (had_header) return fail(line_no, "a second course header");
                had_header = true;
                section = Section::Header;
            } else if (tag == "[COURSE DATA]") {
                // This check makes the later reads of *percent valid: points come only from a data
                // section, and none opens while percent is empty.
                if (!percent) return fail(line_no, "the course data comes before its column line");
                section = Section::Data;
                had_data = true;
            } else if (tag == "[COURSE TEXT]") {
                section = Section::Text;
            } else if (tag.starts_with("[END ")) {
                // Closes whichever section is open, whatever name follows END.
                section = Section::None;
            } else {
                return fail(line_no, fmt::format("unknown section {}", line));
            }
            continue;
        }
        switch (section) {
            case Section::None:
                return fail(line_no, "text outside a section");
            case Section::Header: {
                // Tested before the column words, so a line with '=' is a key line, and keys other
                // than the two below are ignored.
                if (const auto eq = line.find('='); eq != std::string_view::npos) {
                    const std::string key = upper(trim(line.substr(0, eq)));
                    const std::string value(trim(line.substr(eq + 1)));
                    if (key == "FILE NAME" && !value.empty()) name = stem(value);
                    if (key == "DESCRIPTION" && !value.empty()) description = value;
                    continue;
                }
                const auto cols = words(line);
                const std::string first = cols.empty() ? "" : upper(cols[0]);
                const std::string second = cols.size() < 2 ? "" : upper(cols[1]);
                if (cols.size() == 2 && first == "MINUTES" &&
                    (second == "WATTS" || second == "PERCENT")) {
                    percent = second == "PERCENT";
                    continue;
                }
                return fail(line_no, "expected KEY = VALUE or MINUTES WATTS or MINUTES PERCENT");
            }
            case Section::Data: {
                // A row may end with a comment of its own.
                const auto cols = words(line.substr(0, line.find(';')));
                const auto minute = cols.size() == 2 ? number(cols[0]) : std::nullopt;
                const auto value = cols.size() == 2 ? number(cols[1]) : std::nullopt;
                if (!minute || !value) return fail(line_no, "expected two numbers");
                if (*minute < 0 || *value < 0) return fail(line_no, "expected no negative number");
                // Equal minutes must pass, since they express a step.
                if (!points.empty() && *minute < points.back().minute) {
                    return fail(line_no, "the minutes go back");
                }
                // Checked before any cast, so that the minutes converted below fit in 32-bit
                // seconds.
                if (*minute * 60 > core::kMaxWorkoutSecs) {
                    return "Workout runs longer than the 24-hour limit";
                }
                points.push_back({*minute, *value});
                continue;
            }
            case Section::Text: {
                const auto cols = words(line);
                const auto at = cols.empty() ? std::nullopt : number(cols.front());
                if (!at || *at < 0 || *at > core::kMaxWorkoutSecs || cols.size() < 2) {
                    return fail(line_no, "expected seconds, then the text");
                }
                core::WorkoutText t;
                t.at_secs = static_cast<std::uint32_t>(std::lround(*at));
                std::size_t last = cols.size();
                // A duration is looked for only from three words up, so the text is never left
                // empty: "60 10" shows "10", while "60 Push 10" shows "Push" for 10 seconds. A
                // last word that is no number, or is outside 0 to 3600, stays in the text.
                if (cols.size() >= 3) {
                    if (const auto d = number(cols.back()); d && *d >= 0 && *d <= 3600) {
                        t.duration_secs = static_cast<std::uint32_t>(std::lround(*d));
                        last = cols.size() - 1;
                    }
                }
                // The text as written between the numbers, its own spacing kept.
                const char* from = cols[1].data();
                const char* to = cols[last - 1].data() + cols[last - 1].size();
                t.text = std::string(from, static_cast<std::size_t>(to - from));
                w.texts.push_back(std::move(t));
                continue;
            }
        }
    }
    if (!had_data || points.size() < 2) {
        return fail(line_no, "expected at least two rows of course data");
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // Both ends are rounded from the file's absolute minutes, not from a length, so rounding
        // can't open gaps: minutes 0, 0.33 and 0.66 become seconds 0, 20 and 40.
        const auto start = static_cast<std::uint32_t>(std::lround(points[i].minute * 60));
        const auto end = static_cast<std::uint32_t>(std::lround(points[i + 1].minute * 60));
        // Rows that differ by less than a second can also round to the same second and are passed
        // over.
        if (end <= start) continue;  // a step: the next row starts the next segment
        // 90 percent becomes 0.9, while watts stay as they are; absolute_watts tells the two
        // apart.
        const float scale = *percent ? 0.01f : 1.0f;
        const float a = static_cast<float>(points[i].value) * scale;
        const float b = static_cast<float>(points[i + 1].value) * scale;
        core::WorkoutSegment s;
        s.label = a == b ? "Steady" : "Ramp";
        s.start_secs = start;
        s.duration_secs = end - start;
        s.power_start = a;
        s.power_end = b;
        s.absolute_watts = !*percent;
        w.segments.push_back(std::move(s));
    }
    if (w.segments.empty()) return fail(line_no, "the course data lasts no time");
    // The timeline starts at the first row; segments lie end to end from there.
    const std::uint32_t origin = w.segments.front().start_secs;
    // With data from minute 5 the origin is 300: a text at 330 moves to 30, and one at 120 is held
    // at 0 because the unsigned subtraction would wrap.
    for (auto& s : w.segments) s.start_secs -= origin;
    // The texts keep their place on the data's timeline (one before its start shows at once).
    for (auto& t : w.texts) t.at_secs = t.at_secs > origin ? t.at_secs - origin : 0;
    w.total_secs = core::total_secs(w.segments);
    // Stable, so texts at the same second keep the file's order, including those just moved to 0.
    std::stable_sort(w.texts.begin(), w.texts.end(),
                     [](const auto& a, const auto& b) { return a.at_secs < b.at_secs; });
    // The header's file name wins, then the description, then the name of the file itself.
    w.name = name.value_or(description.value_or(stem(file_name)));
    if (description) w.description = *description;
    return w;
}

}  // namespace pelmora::storage
