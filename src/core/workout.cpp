/*
 * Reads block attributes from text, lays blocks out as segments on one timeline and answers what
 * power is due at a given second. apply_block_attribute fills a RawBlock through the two parsers,
 * expand_blocks turns a list of those into back-to-back segments, and target_watts_at and
 * profile_samples read the result. No state is kept between calls. Lengths are added in 64 bits
 * and checked against kMaxWorkoutSecs before they are narrowed, so the expansion relies on that
 * check coming first.
 */
#include "core/workout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace pelmora::core {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the run of digits starting at `i`.
std::size_t digits_from(std::string_view text, std::size_t i) {
    std::size_t n = 0;
    while (i + n < text.size() && is_digit(text[i + n])) ++n;
    return n;
}

// [+-]? (digits ("." digits*)? | "." digits) ([eE] [+-]? digits)?  — no "inf", "nan" or hex,
// so every accepted text is an ordinary decimal number.
bool is_decimal_number(std::string_view text) {
    // The cursor i moves past each part in turn, and the text matches only if it ends at the last
    // character. "5." and ".5" pass, since digits on one side of the point are enough; "." alone
    // and "1e" do not.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t whole = digits_from(text, i);
    i += whole;
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        fraction = digits_from(text, i + 1);
        i += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent = digits_from(text, i);
        if (exponent == 0) return false;
        i += exponent;
    }
    return i == text.size();
}

WorkoutSegment flat(std::string label, std::uint32_t start, std::uint32_t duration, float power) {
    return WorkoutSegment{std::move(label), start, duration, power, power};
}

// A cadence a rider could be asked to hold; anything else in a file is no cadence at all.
std::uint16_t cadence_of(const std::optional<std::uint32_t>& rpm) {
    // The bound is tested before the cast: 65626 would otherwise wrap to a plausible 90 in 16
    // bits.
    return rpm && *rpm <= 250 ? static_cast<std::uint16_t>(*rpm) : 0;
}

std::string too_long_error() {
    return "Workout runs longer than the " + std::to_string(kMaxWorkoutSecs / 3600) + "-hour limit";
}

// The one segment of a non-interval block, or nullopt for kinds that produce none.
std::optional<WorkoutSegment> simple_segment(const RawBlock& b, std::uint32_t start) {
    const auto d = b.duration;
    if (b.kind == "Warmup") {
        return WorkoutSegment{"Warmup", start, d, b.power_low.value_or(0.25f),
                              b.power_high ? *b.power_high : b.power.value_or(0.55f)};
    }
    if (b.kind == "Cooldown") {
        // A cooldown starts at the high power and ends at the low one, the reverse of a warm-up,
        // so a block with no powers falls from 0.55 to 0.25.
        return WorkoutSegment{"Cooldown", start, d,
                              b.power_high ? *b.power_high : b.power.value_or(0.55f),
                              b.power_low.value_or(0.25f)};
    }
    if (b.kind == "Ramp") {
        return WorkoutSegment{"Ramp", start, d, b.power_low.value_or(0.5f),
                              b.power_high.value_or(0.75f)};
    }
    if (b.kind == "SteadyState" || b.kind == "SolidState" || b.kind == "MaxEffort") {
        return flat("Steady", start, d, b.power.value_or(0.75f));
    }
    if (b.kind == "FreeRide" || b.kind == "Freeride") {
        return flat("Free Ride", start, d, b.power.value_or(0.55f));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> parse_unsigned_attribute(std::string_view text) {
    // std::from_chars accepts no leading plus, so it is dropped here; a lone "+" leaves empty text
    // and is refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || digits_from(text, 0) != text.size()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> parse_power_attribute(std::string_view text) {
    if (!is_decimal_number(text)) return std::nullopt;
    // The check above refuses empty text, so front() has a character to read; the plus goes
    // because std::from_chars takes only a minus.
    if (text.front() == '+') text.remove_prefix(1);
    const char* first = text.data();
    const char* last = first + text.size();
    float value = 0.0f;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a float is still a number and reads as zero; too large is not one.
        double wide = 0.0;
        // A range error leaves open which end was passed, so the text is read again as a double:
        // "1e-50" gives a tiny value and becomes zero with its sign kept, "1e50" gives a huge one
        // and is refused.
        const auto [wend, wec] = std::from_chars(first, last, wide);
        if (wec == std::errc{} && wend == last && std::fabs(wide) < 1.0) {
            return std::copysign(0.0f, static_cast<float>(wide));
        }
        return std::nullopt;
    }
    if (ec != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

void apply_block_attribute(RawBlock& block, std::string_view name, std::string_view value) {
    // Fields stay empty rather than take a default here: the default depends on the block's kind,
    // which simple_segment and expand_blocks look at later.
    auto set_float = [&](std::optional<float>& field) {
        if (auto v = parse_power_attribute(value)) field = v;
    };
    auto set_unsigned = [&](std::optional<std::uint32_t>& field) {
        if (auto v = parse_unsigned_attribute(value)) field = v;
    };
    if (name == "Power") {
        set_float(block.power);
    } else if (name == "PowerLow") {
        set_float(block.power_low);
    } else if (name == "PowerHigh") {
        set_float(block.power_high);
    } else if (name == "OnPower") {
        set_float(block.on_power);
    } else if (name == "OffPower") {
        set_float(block.off_power);
    } else if (name == "OnDuration") {
        set_unsigned(block.on_duration);
    } else if (name == "OffDuration") {
        set_unsigned(block.off_duration);
    } else if (name == "Duration") {
        if (auto v = parse_unsigned_attribute(value)) block.duration = *v;
    } else if (name == "Cadence") {
        set_unsigned(block.cadence);
    } else if (name == "CadenceResting") {
        set_unsigned(block.cadence_resting);
    } else if (name == "Repeat") {
        // A Repeat of 0 is stored as 1, which keeps the rule that repeat is never below 1.
        if (auto v = parse_unsigned_attribute(value)) block.repeat = std::max<std::uint32_t>(*v, 1);
    }
}

std::variant<std::vector<WorkoutSegment>, std::string> expand_blocks(
    const std::vector<RawBlock>& blocks) {
    std::vector<WorkoutSegment> segments;
    // An upper bound of the segment count; a workout within the limit never has more than
    // kMaxWorkoutSecs segments, since each lasts a second or more.
    std::uint64_t count = 0;
    for (const auto& block : blocks) count += block.kind == "IntervalsT" ? 2ull * block.repeat : 1;
    // The cap keeps an absurd repeat count from reserving memory for segments that the limit check
    // will refuse.
    segments.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxWorkoutSecs)));
    // Kept at or below kMaxWorkoutSecs, so every start and sum below fits 32 bits.
    std::uint64_t t = 0;
    for (const auto& block : blocks) {
        if (block.kind != "IntervalsT") {
            // Skipped before anything is built, so no segment has a length of 0.
            if (block.duration == 0) continue;
            auto segment = simple_segment(block, static_cast<std::uint32_t>(t));
            // An unknown kind leaves before the limit check and before t moves, so its duration
            // takes no room on the timeline.
            if (!segment) continue;
            if (t + block.duration > kMaxWorkoutSecs) return too_long_error();
            segment->cadence_rpm = cadence_of(block.cadence);
            segments.push_back(std::move(*segment));
            t += block.duration;
            continue;
        }
        const std::uint32_t n = std::max<std::uint32_t>(block.repeat, 1);
        const std::uint64_t on = block.on_duration.value_or(300);
        const std::uint64_t off = block.off_duration.value_or(180);
        const float on_power = block.on_power.value_or(0.85f);
        const float off_power = block.off_power.value_or(0.55f);
        const std::uint64_t period = on + off;
        if (period == 0) continue;  // nothing to ride, however often it repeats
        // Dividing the time left avoids the product n * period, which could pass 64 bits. With 300
        // on, 180 off and t at 600, 85800 / 480 gives 178, so 178 repeats fit and 179 are refused.
        // t never exceeds the limit, so the subtraction cannot wrap.
        if (n > (kMaxWorkoutSecs - t) / period) return too_long_error();
        const std::string of = "/" + std::to_string(n) + " \u2014 ";
        // "Interval {i}/{n} — Work" and "… — Recovery", each built in one allocation.
        const auto label = [&](std::uint32_t i, std::string_view part) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
            std::string text;
            text.reserve(9 + static_cast<std::size_t>(end - digits) + of.size() + part.size());
            text.append("Interval ").append(digits, end).append(of).append(part);
            return text;
        };
        for (std::uint32_t i = 1; i <= n; ++i) {
            const auto start = static_cast<std::uint32_t>(t);
            // A part of length 0 gets no segment, yet the numbering goes on: with off at 0, the
            // Work of interval 2 directly follows the Work of interval 1.
            if (on != 0) {
                segments.push_back(
                    flat(label(i, "Work"), start, static_cast<std::uint32_t>(on), on_power));
                segments.back().cadence_rpm = cadence_of(block.cadence);
            }
            if (off != 0) {
                segments.push_back(flat(label(i, "Recovery"), static_cast<std::uint32_t>(t + on),
                                        static_cast<std::uint32_t>(off), off_power));
                segments.back().cadence_rpm = cadence_of(block.cadence_resting);
            }
            t += period;
        }
    }
    return segments;
}

std::uint32_t total_secs(const std::vector<WorkoutSegment>& segments) {
    std::uint64_t sum = 0;
    for (const auto& s : segments) sum += s.duration_secs;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<std::size_t> segment_index_at(const Workout& workout, std::uint32_t elapsed_secs) {
    // Widened so that start plus duration cannot wrap. The end is exclusive: with segments from 0
    // to 300 and 300 to 480, second 300 belongs to the later one.
    const std::uint64_t e = elapsed_secs;
    for (std::size_t i = 0; i < workout.segments.size(); ++i) {
        const auto& s = workout.segments[i];
        if (s.start_secs <= e && e < std::uint64_t{s.start_secs} + s.duration_secs) return i;
    }
    return std::nullopt;
}

std::uint16_t target_watts_at(const Workout& workout, std::uint32_t elapsed_secs,
                              std::uint16_t ftp) {
    const auto index = segment_index_at(workout, elapsed_secs);
    if (!index) return 0;
    const auto& s = workout.segments[*index];
    float fraction = s.power_start;
    // segment_index_at cannot match a segment of length 0, so this only guards the division.
    if (s.duration_secs != 0) {
        // The match guarantees start <= elapsed, so the subtraction cannot wrap. A ramp from 0.5
        // to 0.75 over 300 seconds, 150 in, has progress 0.5 and fraction 0.625, which at an FTP
        // of 200 is 125 W. Its last second, 299 / 300, falls just short of power_end.
        const std::uint32_t into = std::min(elapsed_secs - s.start_secs, s.duration_secs);
        const float progress = static_cast<float>(into) / static_cast<float>(s.duration_secs);
        fraction = s.power_start + progress * (s.power_end - s.power_start);
    }
    const float watts = s.absolute_watts ? fraction : fraction * static_cast<float>(ftp);
    // Clamp before converting: NaN, negatives and huge values have no integer form.
    if (!(watts > 0.0f)) return 0;
    if (watts >= 65535.0f) return 65535;
    return static_cast<std::uint16_t>(watts);
}

std::vector<std::pair<double, double>> profile_samples(const Workout& workout, std::uint16_t ftp) {
    std::vector<std::pair<double, double>> points;
    points.reserve(workout.segments.size() * 2);
    for (const auto& s : workout.segments) {
        const float f = s.absolute_watts ? 1.0f : static_cast<float>(ftp);
        const double start = s.start_secs;
        const double end = start + s.duration_secs;
        // Neighbouring segments share a moment, so a jump in power shows as two points with the
        // same minute and different watts, a vertical step. Bounds of 300 and 480 seconds become
        // minutes 5 and 8.
        points.emplace_back(start / 60.0, static_cast<double>(s.power_start * f));
        points.emplace_back(end / 60.0, static_cast<double>(s.power_end * f));
    }
    return points;
}

}  // namespace pelmora::core
