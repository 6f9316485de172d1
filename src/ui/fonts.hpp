// The two UI font families (Barlow Medium and Barlow Black) and how text picks one.
//
// The toolkit bakes glyphs at fixed sizes; a font choice names a family and any point size,
// and `ScopedFont` draws it by scaling the nearest baked size. Main thread only.
#pragma once

#include <atomic>

struct ImFont;

namespace pelmora::ui {

enum class FontFamily {
    Proportional,  // the default family: Barlow Medium, or the toolkit's font without Barlow
    Medium,        // "pelmora_medium" only
    Black,         // "pelmora_black" only
};

struct FontChoice {
    FontFamily family = FontFamily::Proportional;
    float size = 14;

    bool operator==(const FontChoice&) const = default;
};

// Set once the Barlow fonts were handed to the toolkit; never cleared.
extern std::atomic<bool> APP_FONTS_LOADED;

FontChoice font_medium(float size);
FontChoice font_black(float size);

// Registers both families in the current context's font atlas.
void setup_fonts();

// The baked font that draws this choice best (never null while a context exists).
ImFont* resolve_font(const FontChoice& choice);

// Makes `choice` the current font until the end of the scope.
class ScopedFont {
  public:
    explicit ScopedFont(const FontChoice& choice);
    ~ScopedFont();
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

  private:
    float prev_base_size_;
    float prev_size_;
};

}  // namespace pelmora::ui
