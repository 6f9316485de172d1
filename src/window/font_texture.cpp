#include "window/font_texture.hpp"

#include <imgui.h>

namespace pelmora::window {

void release_font_pixels() {
    if (!ImGui::GetCurrentContext()) return;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // Until the renderer has made its texture from them, the pixels are still needed.
    if (!atlas.TexID || (!atlas.TexPixelsAlpha8 && !atlas.TexPixelsRGBA32)) return;
    atlas.ClearTexData();
}

}  // namespace pelmora::window
