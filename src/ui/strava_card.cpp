// Before the rider is connected: the application's fields when the build carries none, and
// Connect, which opens Strava in the browser and waits (with Cancel). After: the athlete's
// name, the automatic upload switch and Disconnect. The secret typed is never shown in clear.
#include "ui/strava_card.hpp"

#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/palette.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace pelmora::ui {
namespace {

// Shows the two drafts the link holds. Each frame copies a draft into a local string, lets the
// field edit the copy and hands it back only when the field reports a change, so the application
// stays the sole owner of the text.
void application_fields(app::PelmoraApp& app, const app::StravaLink& link) {
    label("Client ID", font_medium(13), TEXT);
    gap(4);
    ImGui::SetNextItemWidth(360);
    std::string id = link.client_id_draft();
    if (ImGui::InputText("##strava_client_id", &id, ImGuiInputTextFlags_CharsDecimal)) {
        app.set_strava_client_id_draft(std::move(id));
    }
    note_item("Strava Client ID field");
    gap(6);
    label("Client Secret", font_medium(13), TEXT);
    gap(4);
    ImGui::SetNextItemWidth(360);
    std::string secret = link.client_secret_draft();
    // The Password flag draws a mask in place of the characters; the string itself still holds
    // what was typed.
    if (ImGui::InputText("##strava_client_secret", &secret, ImGuiInputTextFlags_Password)) {
        app.set_strava_client_secret_draft(std::move(secret));
    }
    note_item("Strava Client Secret field");
    gap(4);
    label(
        "Make your own application at strava.com/settings/api; its Authorization Callback "
        "Domain must be 127.0.0.1",
        FontChoice{FontFamily::Proportional, 11}, TEXT_MUTED);
    gap(6);
}

}  // namespace

// Draws the card from the active profile and the link's state, read afresh each frame. Connecting
// and disconnecting are only requested here, and the card follows whatever state the application
// then reports.
void strava_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    framed(card_frame({}), [&] {
        label("STRAVA", font_black(13), TEXT_MUTED);
        gap(8);
        const storage::RiderProfile& rider = app.config().active_profile();
        const app::StravaLink& link = app.strava();
        // A profile may have no Strava record at all, so its presence is tested before any field
        // of it is read. The parts below that use rider.strava rely on this flag.
        const bool connected = rider.strava && rider.strava->connected;
        // Reconnect is a special case of connected: the upper part then offers the connect button
        // again, while the upload switch and Disconnect remain below.
        const bool reconnect = connected && rider.strava->reconnect;
        // Asked for this rider's id, so an attempt belonging to another profile does not turn this
        // card's button into Cancel.
        const bool busy = link.connecting(rider.id);
        const auto note = link.note(rider);
        if (!connected || reconnect) {
            // The fields disappear while an attempt is running, so the drafts cannot be edited
            // under it.
            if (!link.built_in_app() && !busy) application_fields(app, link);
            if (busy) {
                if (action_button("Cancel##strava", false, metrics)) app.cancel_strava_connect();
            } else if (action_button(reconnect ? "Reconnect##strava" : "Connect##strava", true,
                                     metrics)) {
                app.connect_strava();
            }
        }
        if (note) {
            gap(8);
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The colour therefore depends on the note's wording: changing "Connected as"
            // or "Waiting" where notes are made changes it here too. Success wins over neutral,
            // and what is left is shown as an error.
            const bool good = note->rfind("Connected as", 0) == 0;
            const bool neutral = busy || note->rfind("Waiting", 0) == 0;
            label(*note, font_medium(13), good ? ACCENT : (neutral ? TEXT : ERROR_RED));
        }
        if (connected) {
            gap(8);
            bool automatic = rider.strava->auto_upload;
            if (checkbox("Upload rides automatically##strava", &automatic)) {
                app.set_strava_auto_upload(automatic);
            }
            gap(8);
            if (action_button("Disconnect##strava", false, metrics)) app.disconnect_strava();
        }
        if (link.keyring_missing()) {
            gap(8);
            label("No keyring found: the Strava tokens are kept until Torvel closes",
                  FontChoice{FontFamily::Proportional, 11}, WARNING_AMBER);
        }
    });
}

}  // namespace pelmora::ui
