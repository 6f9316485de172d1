/*
 * Limits the asked watts to the trainer's power range and flags any difference.
 */
#include "app/ride/held_target.hpp"

namespace pelmora::app {

HeldTarget held_target(std::uint16_t asked_w, const TrainerAbility& trainer) {
    const std::uint16_t held = devices::clamp_power(asked_w, trainer.power);
    return {held, held != asked_w};
}

}  // namespace pelmora::app
