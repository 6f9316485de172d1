// Pages whose full versions are still to come: each shows its name and a way back.
#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"

namespace pelmora::ui {
namespace {

void placeholder(std::string_view title, std::string_view line) {
    label(title, font_black(28), TEXT);
    label(line, font_medium(14), TEXT_MUTED);
}

}  // namespace

void draw_profile_page(app::PelmoraApp&) {
    placeholder("Profile", "Rider profile editing is on its way.");
}

}  // namespace pelmora::ui
