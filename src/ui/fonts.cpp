#include "ui/fonts.hpp"

#include "core/logging.hpp"
#include "ui/font_data.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

namespace pelmora::ui {

std::atomic<bool> APP_FONTS_LOADED{false};

namespace {

constexpr std::string_view kLogTarget = "pelmora::ui::theme";

// Body text up to 14 px, where riders' names are drawn: Basic Latin, Latin-1, Latin
// Extended-A, Romanian's comma letters, Greek, the common Cyrillic block, Vietnamese, General
// Punctuation (dashes, ellipsis, bullet) and the four plain arrows.
const ImWchar kBodyRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0218, 0x021B,
                               0x0370, 0x03CE, 0x0400, 0x045F, 0x1EA0, 0x1EF9,
                               0x2000, 0x206F, 0x2190, 0x2193, 0};
// Text up to 24 px: the same Latin and punctuation, but of Greek and Cyrillic only the
// capitals a rider's initial needs on the larger avatars. Every glyph this large costs the
// atlas four times what it does at 14 px.
const ImWchar kTextRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0218, 0x021B, 0x0386, 0x03AB,
                               0x0400, 0x042F, 0x2000, 0x206F, 0x2190, 0x2193, 0};
// Up to 40 px the interface draws titles, greetings, units and numbers: ASCII and its own
// punctuation (middle dot, dashes, bullet, ellipsis). Every glyph that large costs the atlas
// dearly, so accented letters are left out.
const ImWchar kDisplayRanges[] = {0x0020, 0x007E, 0x00B7, 0x00B7, 0x2013, 0x2014,
                                  0x2022, 0x2022, 0x2026, 0x2026, 0};
// Above 40 px only the ride screen's big numbers ("--" without a reading) and, full screen on
// a tall display, its chart titles in capitals: space, punctuation, digits and capital letters.
// Lower-case letters that large would show as "?".
const ImWchar kFigureRanges[] = {0x0020, 0x005F, 0};

struct Bake {
    float size;
    const ImWchar* ranges;
    int oversample;  // horizontal; it matters most for the small body text
};
// Ascending sizes per family; a size between two bakes scales the larger one down. Medium is
// never drawn above 40 px; Black's largest bake draws up to the 110 px of the big numbers.
constexpr Bake kMediumBakes[] = {
    {14, kBodyRanges, 2}, {24, kTextRanges, 1}, {40, kDisplayRanges, 1}};
constexpr Bake kBlackBakes[] = {
    {14, kBodyRanges, 2}, {24, kTextRanges, 1}, {40, kDisplayRanges, 1}, {112, kFigureRanges, 1}};

std::span<const Bake> bakes_of(FontFamily family) {
    if (family == FontFamily::Black) return kBlackBakes;
    return kMediumBakes;
}

// What Barlow lacks (the arrows, Greek, Cyrillic) comes from the system's DejaVu Sans when it
// is there, merged behind Barlow in the text bakes; Barlow's own glyphs are kept.
const ImWchar kFallbackBodyRanges[] = {0x0370, 0x03CE, 0x0400, 0x045F, 0x2190, 0x2193, 0};
const ImWchar kFallbackTextRanges[] = {0x0386, 0x03AB, 0x0400, 0x042F, 0x2190, 0x2193, 0};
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
    for (const Bake& bake : bakes_of(family)) {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the atlas takes a copy of the data
        config.FontNo = 0;
        config.OversampleH = bake.oversample;
        config.OversampleV = 1;
        std::snprintf(config.Name, sizeof(config.Name), "%s@%g", family_key(family), bake.size);
        io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()),
                                       static_cast<int>(ttf.size()), bake.size, &config,
                                       bake.ranges);
        const ImWchar* fallback_ranges = bake.ranges == kBodyRanges   ? kFallbackBodyRanges
                                         : bake.ranges == kTextRanges ? kFallbackTextRanges
                                                                      : nullptr;
        if (fallback_ranges && !fallback.empty()) {
            ImFontConfig merge;
            merge.MergeMode = true;
            merge.FontDataOwnedByAtlas = false;
            merge.OversampleH = bake.oversample;
            io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(fallback.data()),
                                           static_cast<int>(fallback.size()), bake.size, &merge,
                                           fallback_ranges);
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
        // Without a power-of-two height the texture ends with the last row of glyphs.
        io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
        const std::vector<unsigned char> fallback = read_fallback_font();
        add_family(FontFamily::Medium, barlow_medium_ttf, fallback);
        add_family(FontFamily::Black, barlow_black_ttf, fallback);
        io.Fonts->Build();
        release_font_files(*io.Fonts);
    }
    io.FontDefault = find_baked(FontFamily::Medium, 14);
    APP_FONTS_LOADED = true;
    logging::info(kLogTarget, "Loaded bundled Barlow UI fonts (SIL OFL)");
}

ImFont* resolve_font(const FontChoice& choice) {
    // The proportional family is Barlow Medium while it is loaded.
    const FontFamily family =
        choice.family == FontFamily::Black ? FontFamily::Black : FontFamily::Medium;
    const std::span<const Bake> bakes = bakes_of(family);
    for (const Bake& bake : bakes) {
        if (bake.size >= choice.size || &bake == &bakes.back()) {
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
