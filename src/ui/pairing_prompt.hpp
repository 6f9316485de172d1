// The desktop's question when a companion client from a new address connects. Main thread
// only, inside a frame.
#pragma once

namespace pelmora::app {
class PelmoraApp;
}  // namespace pelmora::app

namespace pelmora::ui {

// "Allow {address} to see and control rides?" with Allow and Deny, over any page (also the
// ride screen) while an address waits. It takes no keyboard focus: Space keeps pausing and
// resuming the ride and never answers it.
void draw_pairing_prompt(app::PelmoraApp& app);

}  // namespace pelmora::ui
