// The ride's sounds: whether the rider wants them, and the player that makes them heard.
#include "app/pelmora_app.hpp"

namespace pelmora::app {

void PelmoraApp::set_coach_sound(bool on) {
    if (config().coach_sound == on) return;
    riders_.edit().coach_sound = on;
    riders_.save();
    ready_sound();
}

void PelmoraApp::use_sound(std::unique_ptr<core::SoundPlayer> player) {
    sound_ = std::move(player);
}

void PelmoraApp::ready_sound() {
    if (sound_) sound_->keep_ready(session_active() && config().coach_sound);
}

void PelmoraApp::sound(core::SoundCue cue) {
    if (sound_ && config().coach_sound) sound_->play(cue);
}

}  // namespace pelmora::app
