// The two oldest plain-text workout formats: .erg (MINUTES WATTS, absolute watts) and .mrc
// (MINUTES PERCENT, of FTP). A [COURSE HEADER] with KEY = VALUE lines and the column line, a
// [COURSE DATA] of "minutes value" rows, an optional [COURSE TEXT] of "seconds text duration"
// rows. The rows are points of a piecewise-linear power line: equal neighbours make a steady
// segment, different ones a ramp, two rows at the same minute a step. Pure; any thread.
#pragma once

#include "core/workout.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace pelmora::storage {

// The workout, or an error naming the line ("Workout file line 14: expected two numbers").
// `file_name` (the file's name without its folder) names the workout when the header does not.
std::variant<core::Workout, std::string> read_erg_workout(std::string_view text,
                                                          std::string_view file_name);

}  // namespace pelmora::storage
