// The text form of a 32-bit float shared by every JSON writer of the program: the shortest
// decimal that reads back to the same value, always with a decimal point or an exponent
// ("75.0", "68.5", "0.1", "1e20", "1.5e-7"). Any thread.
#pragma once

#include <string>

namespace pelmora::core {

// "null" for a value that is not finite (JSON has no form for it).
std::string format_f32(float value);

}  // namespace pelmora::core
