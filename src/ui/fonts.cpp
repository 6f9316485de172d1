#include "ui/fonts.hpp"

#include "app/logging.hpp"
#include "ui/font_data.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace pelmora::ui {

std::atomic<bool> APP_FONTS_LOADED{false};

namespace {

constexpr std::string_view kLogTarget = "pelmora::ui::theme";

// Basic Latin, Latin-1, Latin Extended-A, General Punctuation and Arrows: the interface's
// own dashes, ellipsis, bullets and arrows, and accented riders' names.
const ImWchar kFullRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0};
// Big numbers only need ASCII; baking everything that large would waste the atlas.
const ImWchar kAsciiRanges[] = {0x0020, 0x007E, 0};

struct Bake {
    float size;
    const ImWchar* ranges;
    int oversample;
};
constexpr Bake kBakes[] = {
    {14, kFullRanges, 2}, {24, kFullRanges, 2}, {40, kFullRanges, 1}, {112, kAsciiRanges, 1}};

// Glyphs Barlow lacks (the arrows) come from the system's DejaVu Sans when it is there,
// merged behind Barlow in every bake.
const ImWchar kFallbackRanges[] = {0x2190, 0x21FF, 0x25A0, 0x25FF, 0};
constexpr const char* kFallbackFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<unsigned char> read_fallback_font() {
    std::ifstream in(kFallbackFontPath, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

const char* family_key(FontFamily family) {
    return family == FontFamily::Black ? "pelmora_black" : "pelmora_medium";
}

void add_family(FontFamily family, std::span<const unsigned char> ttf,
                const std::vector<unsigned char>& fallback) {
    ImGuiIO& io = ImGui::GetIO();
    for (const Bake& bake : kBakes) {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the atlas takes a copy of the data
        config.FontNo = 0;
        config.OversampleH = bake.oversample;
        config.OversampleV = 1;
        std::snprintf(config.Name, sizeof(config.Name), "%s@%g", family_key(family), bake.size);
        io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()),
                                       static_cast<int>(ttf.size()), bake.size, &config,
                                       bake.ranges);
        if (bake.ranges == kFullRanges && !fallback.empty()) {
            ImFontConfig merge;
            merge.MergeMode = true;
            merge.FontDataOwnedByAtlas = false;
            merge.OversampleH = bake.oversample;
            io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(fallback.data()),
                                           static_cast<int>(fallback.size()), bake.size, &merge,
                                           kFallbackRanges);
        }
    }
}

// The atlas keeps a copy of every font file it was given, for a rebuild that never comes (the
// fonts are baked once). The configurations stay: they name the baked fonts.
void release_font_files(ImFontAtlas& atlas) {
    for (ImFontConfig& config : atlas.ConfigData) {
        if (config.FontDataOwnedByAtlas) ImGui::MemFree(config.FontData);
        config.FontData = nullptr;
        config.FontDataSize = 0;
        config.FontDataOwnedByAtlas = false;
    }
}

// The font of `family` baked at `size` exactly, if the atlas has it.
ImFont* find_baked(FontFamily family, float size) {
    char name[40];
    std::snprintf(name, sizeof(name), "%s@%g", family_key(family), size);
    for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        if (font->ConfigData && std::strcmp(font->ConfigData->Name, name) == 0) return font;
    }
    return nullptr;
}

}  // namespace

FontChoice font_medium(float size) {
    return {APP_FONTS_LOADED ? FontFamily::Medium : FontFamily::Proportional, size};
}

FontChoice font_black(float size) {
    return {APP_FONTS_LOADED ? FontFamily::Black : FontFamily::Proportional, size};
}

void setup_fonts() {
    ImGuiIO& io = ImGui::GetIO();
    if (barlow_medium_ttf.empty() || barlow_black_ttf.empty()) {
        logging::warn(kLogTarget,
                      "Barlow UI fonts are not part of this build; using the default font");
        return;
    }
    // A second context may share this atlas: bake the fonts only once.
    if (!find_baked(FontFamily::Medium, 14)) {
        io.Fonts->Clear();
        const std::vector<unsigned char> fallback = read_fallback_font();
        add_family(FontFamily::Medium, barlow_medium_ttf, fallback);
        add_family(FontFamily::Black, barlow_black_ttf, fallback);
        io.Fonts->AddFontDefault();  // the toolkit's own font stays available behind Barlow
        io.Fonts->Build();
        release_font_files(*io.Fonts);
    }
    io.FontDefault = find_baked(FontFamily::Medium, 14);
    APP_FONTS_LOADED = true;
    logging::info(kLogTarget, "Loaded bundled Barlow UI fonts (SIL OFL)");
}

void release_font_pixels() {
    if (!ImGui::GetCurrentContext()) return;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // Until the renderer has made its texture from them, the pixels are still needed.
    if (!atlas.TexID || (!atlas.TexPixelsAlpha8 && !atlas.TexPixelsRGBA32)) return;
    atlas.ClearTexData();
}

ImFont* resolve_font(const FontChoice& choice) {
    // The proportional family is Barlow Medium while it is loaded.
    const FontFamily family =
        choice.family == FontFamily::Black ? FontFamily::Black : FontFamily::Medium;
    for (const Bake& bake : kBakes) {
        if (bake.size >= choice.size || &bake == &kBakes[std::size(kBakes) - 1]) {
            if (ImFont* font = find_baked(family, bake.size)) return font;
        }
    }
    ImGuiIO& io = ImGui::GetIO();
    return io.FontDefault ? io.FontDefault : io.Fonts->Fonts.empty() ? nullptr : io.Fonts->Fonts[0];
}

ScopedFont::ScopedFont(const FontChoice& choice) {
    ImGuiContext& g = *GImGui;
    prev_base_size_ = g.FontBaseSize;
    prev_size_ = g.FontSize;
    ImGui::PushFont(resolve_font(choice));
    // Draw at the requested size, scaling the baked glyphs.
    const float window_scale = g.CurrentWindow ? g.CurrentWindow->FontWindowScale : 1.0f;
    g.FontBaseSize = choice.size * g.IO.FontGlobalScale;
    g.FontSize = g.FontBaseSize * window_scale;
    g.DrawListSharedData.FontSize = g.FontSize;
}

ScopedFont::~ScopedFont() {
    ImGuiContext& g = *GImGui;
    ImGui::PopFont();
    g.FontBaseSize = prev_base_size_;
    g.FontSize = prev_size_;
    g.DrawListSharedData.FontSize = prev_size_;
}

}  // namespace pelmora::ui
