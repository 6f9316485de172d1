// The key field and Connect before the rider is connected; the athlete's name, the automatic
// upload switch and Disconnect after. The key typed is the link's draft, never shown in clear.
#include "ui/intervals_card.hpp"

#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/palette.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace pelmora::ui {

// The key field and the connected part are decided separately, by needs_key and by `connected`.
// Both show at once when a connected rider's key is needed again.
void intervals_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    framed(card_frame({}), [&] {
        label("INTERVALS.ICU", font_black(13), TEXT_MUTED);
        gap(8);
        const storage::RiderProfile& rider = app.config().active_profile();
        const app::IntervalsLink& link = app.intervals();
        // Tests that the rider has a link entry at all; the code under `connected` further down
        // relies on it when it reads auto_upload.
        const bool connected = rider.intervals && rider.intervals->connected;
        const bool refused = connected && link.needs_key(rider);
        const auto note = link.note(rider);
        if (link.needs_key(rider)) {
            label("API key", font_medium(13), TEXT);
            gap(4);
            ImGui::SetNextItemWidth(360);
            // ImGui edits this local string. The draft in the model is replaced only in a frame
            // where the text changed, and the next frame starts from the draft again.
            std::string key = link.key_draft();
            if (ImGui::InputText("##intervals_api_key", &key, ImGuiInputTextFlags_Password)) {
                app.set_intervals_key_draft(std::move(key));
            }
            ImGui::SameLine(0, 10);
            const bool busy = link.connecting(rider.id);
            // The button stands first in the condition so that it is drawn while connecting too;
            // only its click is then ignored.
            if (action_button(busy ? "Connecting\u2026##intervals" : "Connect##intervals", true,
                              metrics) &&
                !busy) {
                app.connect_intervals();
            }
            gap(4);
            label(
                "Find it at the bottom of intervals.icu \u2192 Settings \u2192 Developer Settings",
                FontChoice{FontFamily::Proportional, 11}, TEXT_MUTED);
        }
        if (note) {
            gap(8);
            // The note's opening words choose the colour: "Connected as" is green on a working
            // link, another note on such a link is plain, and the rest are red.
            const bool good = connected && !refused && note->rfind("Connected as", 0) == 0;
            label(*note, font_medium(13),
                  good ? ACCENT : (connected && !refused ? TEXT : ERROR_RED));
        }
        if (connected) {
            gap(8);
            // A copy for the checkbox to write to; the setting itself changes only through the
            // app's call.
            bool automatic = rider.intervals->auto_upload;
            if (checkbox("Upload rides automatically", &automatic)) {
                app.set_intervals_auto_upload(automatic);
            }
            gap(8);
            if (action_button("Disconnect##intervals", false, metrics)) app.disconnect_intervals();
        }
        if (link.keyring_missing()) {
            gap(8);
            label("No keyring found: the key is kept until Torvel closes",
                  FontChoice{FontFamily::Proportional, 11}, WARNING_AMBER);
        }
    });
}

}  // namespace pelmora::ui
