// A rider's sex as the profiles, the companion's messages and the Health import share it.
// Written "male", "female", "other" wherever it is text. Plain value; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace pelmora::core {

enum class Sex { Male, Female, Other };

std::string_view sex_name(Sex sex);
// Exactly "male", "female" or "other"; nothing otherwise.
std::optional<Sex> sex_from_name(std::string_view name);

}  // namespace pelmora::core
