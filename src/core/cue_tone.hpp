// The tone of a coach cue: it picks the cue's colour on screen and is named to the companion.
#pragma once

#include <string_view>

namespace pelmora::core {

enum class CueTone { encourage = 0, ease = 1, cadence = 2, hr_zone = 3 };

constexpr std::string_view tone_text(CueTone tone) {
    switch (tone) {
        case CueTone::encourage:
            return "encourage";
        case CueTone::ease:
            return "ease";
        case CueTone::cadence:
            return "cadence";
        case CueTone::hr_zone:
            return "hr_zone";
    }
    return "encourage";
}

}  // namespace pelmora::core
