// Blend modes the interface asks of the renderer through draw callbacks. Main thread only,
// inside the renderer's drawing of a frame.
#pragma once

#include <imgui.h>

namespace pelmora::window {

// From here on, source × alpha is added to what is drawn: the second pass of a premultiplied
// colour. The toolkit's reset callback brings its own blending back.
void additive_blend(const ImDrawList* list, const ImDrawCmd* command);

}  // namespace pelmora::window
