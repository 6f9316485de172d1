#include "ui/frame.hpp"

#include "app/pelmora_app.hpp"
#include "ui/shell.hpp"
#include "ui/update_prompts.hpp"

namespace pelmora::ui {

void draw_frame(app::PelmoraApp& app, app::Viewport& viewport) {
    app.frame(viewport,
              app::FrameDrawing{
                  .update_prompts = [&app, &viewport] { draw_update_prompts(app, viewport); },
                  .about_window = [&app] { draw_about_window(app); },
                  .pages = [&app] { draw_shell(app); },
              });
}

}  // namespace pelmora::ui
