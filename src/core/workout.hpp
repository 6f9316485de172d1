// A structured workout: a timed sequence of power targets given as fractions of the rider's
// FTP (or as plain watts), laid out as a flat list of segments on one timeline, with the
// messages its file gives at set times. Also the block-to-segment
// expansion used by the workout file reader, the target lookup the ride engine performs
// every tick, and the points of the power-profile chart.
//
// Plain values and pure functions: any thread may use them on its own copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pelmora::core {

struct WorkoutSegment {
    std::string label;
    std::uint32_t start_secs = 0;
    std::uint32_t duration_secs = 0;  // never 0
    float power_start = 0.0f;         // fraction of FTP at the segment's start
    float power_end = 0.0f;           // equal to power_start for flat segments
    // The powers are watts that hold whatever the rider's FTP (an .erg file's).
    bool absolute_watts = false;
    std::uint16_t cadence_rpm = 0;  // the cadence the rider is asked to hold; 0 for none

    bool operator==(const WorkoutSegment&) const = default;
};

// A message the workout shows at a riding second, for a few seconds.
struct WorkoutText {
    std::uint32_t at_secs = 0;
    std::string text;
    std::uint32_t duration_secs = 10;

    bool operator==(const WorkoutText&) const = default;
};

struct Workout {
    std::string name = "Workout";
    std::string author = "Pelmora";
    std::string category = "General";
    std::string description;
    std::filesystem::path path;
    std::vector<WorkoutSegment> segments;  // in time order, each starting where the last ended
    std::uint32_t total_secs = 0;          // sum of the segment durations
    std::vector<WorkoutText> texts;        // in time order
    // Ridden until the rider cannot hold the target any more (a ramp test), not to its end.
    bool until_failure = false;

    bool operator==(const Workout&) const = default;
};

// A message a workout file gives inside a block, at a second from the block's start. Kept
// so a file opened in the builder is written back with it.
struct BlockText {
    std::uint32_t offset_secs = 0;
    std::string message;
    std::optional<std::uint32_t> duration_secs;  // as the file gave it, when it did

    bool operator==(const BlockText&) const = default;
};

// One block element of a workout file, before expansion. Absent or unparsable attributes
// are empty optionals; `duration` then is 0 and `repeat` 1.
struct RawBlock {
    std::string kind;
    std::optional<float> power;
    std::optional<float> power_low;
    std::optional<float> power_high;
    std::optional<std::uint32_t> on_duration;
    std::optional<std::uint32_t> off_duration;
    std::optional<float> on_power;
    std::optional<float> off_power;
    std::uint32_t duration = 0;
    std::uint32_t repeat = 1;                      // never below 1
    std::optional<std::uint32_t> cadence;          // an interval block's "on" parts
    std::optional<std::uint32_t> cadence_resting;  // an interval block's "off" parts
    std::vector<BlockText> texts;                  // in file order

    bool operator==(const RawBlock&) const = default;
};

// The longest running time a workout may have. Files asking for more (absurd repeat counts
// or durations) are refused rather than wrapped around or cut short silently; the cap also
// bounds the number of segments, since every segment lasts at least one second.
inline constexpr std::uint32_t kMaxWorkoutSecs = 24 * 60 * 60;

// An unsigned decimal integer: optional "+", digits only, fitting 32 bits.
std::optional<std::uint32_t> parse_unsigned_attribute(std::string_view text);
// A finite decimal number (optional sign, digits with an optional fraction and exponent).
std::optional<float> parse_power_attribute(std::string_view text);
// Stores one attribute of a block element in `block`; unknown names and unparsable values
// leave it unchanged.
void apply_block_attribute(RawBlock& block, std::string_view name, std::string_view value);

// Expands blocks in file order into segments. Unknown kinds are ignored. Fails with an
// error text when the running time would exceed kMaxWorkoutSecs.
std::variant<std::vector<WorkoutSegment>, std::string> expand_blocks(
    const std::vector<RawBlock>& blocks);

// Sum of the segment durations, saturating at the largest 32-bit value.
std::uint32_t total_secs(const std::vector<WorkoutSegment>& segments);

// Index of the first segment with start <= elapsed < start + duration, if any.
std::optional<std::size_t> segment_index_at(const Workout& workout, std::uint32_t elapsed_secs);

// The ERG target in whole watts at an elapsed riding second: 0 W outside every segment,
// ramps interpolated in 32-bit float, truncated toward zero and clamped to 0..65535.
std::uint16_t target_watts_at(const Workout& workout, std::uint32_t elapsed_secs,
                              std::uint16_t ftp);

// Two chart points per segment: (start minutes, start watts), (end minutes, end watts).
std::vector<std::pair<double, double>> profile_samples(const Workout& workout, std::uint16_t ftp);

}  // namespace pelmora::core
