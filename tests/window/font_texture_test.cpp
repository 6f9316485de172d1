/*
 * Checks that release_font_pixels keeps the atlas's pixel copies until a texture id is set and
 * then frees them, and that text can still be measured and drawn afterwards.
 */
#include "window/font_texture.hpp"

#include "ui/fonts.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>

namespace pelmora::window {
namespace {

TEST(FontTexture, PixelsAreReleasedOnceTheRendererHasTheTexture) {
    // The context only borrows a shared atlas, so the atlas is declared first and outlives
    // DestroyContext.
    ImFontAtlas atlas;
    ImGuiContext* context = ImGui::CreateContext(&atlas);
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().IniFilename = nullptr;
    ui::setup_fonts();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);  // what the renderer uploads

    release_font_pixels();
    EXPECT_NE(atlas.TexPixelsAlpha8, nullptr) << "no texture yet";
    // A non-null id is what marks the texture as uploaded; the value 1 is never used to draw here.
    atlas.SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t{1}));
    release_font_pixels();
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);

    // Frames go on with the glyph tables alone.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::Begin("t");
    {
        ui::ScopedFont f(ui::font_black(20));
        ImGui::TextUnformatted("Zo\u00eb \u2192");
        EXPECT_GT(ImGui::CalcTextSize("Zo\u00eb").x, 20.0f);
    }
    ImGui::End();
    ImGui::Render();
    release_font_pixels();  // once done, nothing more to do
    ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace pelmora::window
