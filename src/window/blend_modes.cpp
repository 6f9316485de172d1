/*
 * Switches OpenGL to additive blending, with the signature of an ImGui draw callback.
 */
#include "window/blend_modes.hpp"

#include <GL/gl.h>

namespace pelmora::window {

void additive_blend(const ImDrawList*, const ImDrawCmd*) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

}  // namespace pelmora::window
