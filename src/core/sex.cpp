/*
 * Turns a Sex into its text and back by exact, case-sensitive comparison; a value outside the
 * three enumerators falls past the switch and reads "male".
 */
#include "core/sex.hpp"

namespace pelmora::core {

std::string_view sex_name(Sex sex) {
    switch (sex) {
        case Sex::Female:
            return "female";
        case Sex::Other:
            return "other";
        case Sex::Male:
            break;
    }
    return "male";
}

std::optional<Sex> sex_from_name(std::string_view name) {
    if (name == "male") return Sex::Male;
    if (name == "female") return Sex::Female;
    if (name == "other") return Sex::Other;
    return std::nullopt;
}

}  // namespace pelmora::core
