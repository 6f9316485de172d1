// The .erg / .mrc reader on hostile text: whatever it accepts is a workout the engine can ride
// (segments end to end from 0, within the 24-hour limit).
#include "storage/erg_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = pelmora::storage::read_erg_workout(text, "fuzz.erg");
    const auto* w = std::get_if<pelmora::core::Workout>(&read);
    if (!w) return 0;
    std::uint32_t at = 0;
    for (const auto& s : w->segments) {
        if (s.start_secs != at || s.duration_secs == 0) __builtin_trap();
        at += s.duration_secs;
    }
    if (at != w->total_secs || at > pelmora::core::kMaxWorkoutSecs) __builtin_trap();
    (void)pelmora::core::target_watts_at(*w, at / 2, 250);
    return 0;
}
