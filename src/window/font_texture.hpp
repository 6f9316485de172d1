// The font atlas's pixels on the CPU side. Main thread only.
#pragma once

namespace pelmora::window {

// Frees the atlas pixels once the renderer has made its font texture from them (call between
// frames, after the first one was drawn): nothing reads them again, not even a resize or a
// switch to full screen. On a software renderer the texture itself is process memory too,
// so the copy is worth giving back. Does nothing before that or once done.
void release_font_pixels();

}  // namespace pelmora::window
