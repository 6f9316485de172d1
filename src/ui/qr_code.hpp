// A QR code drawn with the toolkit's shapes: dark modules on a white square with the quiet
// zone scanners need around it.
#pragma once

#include <string_view>

namespace pelmora::ui {

// Draws the code of `text` at the cursor, `size` pixels square, and moves the cursor past
// it. Draws nothing (and reserves nothing) when the text cannot be encoded.
void qr_code(std::string_view text, float size);

}  // namespace pelmora::ui
