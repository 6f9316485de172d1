// The settings page: devices (state, saved devices, scanner, discoveries), the companion
// switch with its connection hint, and Apple Health where it is available.
#include "app/pelmora_app.hpp"
#include "ui/components.hpp"
#include "ui/intervals_card.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"
#include "ui/qr_code.hpp"
#include "ui/strava_card.hpp"

#include <imgui.h>

#include <algorithm>
#include <vector>

namespace pelmora::ui {

using devices::ConnectionState;
using devices::DeviceRole;

// The wording for one device role. The cards below loop over the table of these instead of naming
// roles themselves. `as` also serves as the ImGui ID of the connect button in discovered_row, so
// it has to differ from role to role.
struct RoleNames {
    DeviceRole role;
    const char* title;       // the role's row
    const char* disconnect;  // its disconnect button
    const char* as;          // the connect button of a device that could be several things
};
// The order here is the order of the rows and buttons in each card. A role without an entry gets
// no status row, no saved device and no connect button.
constexpr RoleNames kRoleNames[] = {
    {DeviceRole::Trainer, "Trainer", "Disconnect Trainer", "As Trainer"},
    {DeviceRole::HeartRate, "Heart Rate", "Disconnect HR", "As HR"},
    {DeviceRole::PowerMeter, "Power Meter", "Disconnect Meter", "As Power Meter"},
    {DeviceRole::CadenceSensor, "Cadence Sensor", "Disconnect Cadence", "As Cadence"},
};

// Translates between two separate enums, the role in `devices` and the one in `core` that indexes
// the saved devices. The result is a reference into the app's config, not a copy, so it should be
// read at once and not kept across a change to the config.
const std::optional<core::SavedDevice>& saved_device(const app::PelmoraApp& app, DeviceRole role) {
    switch (role) {
        case DeviceRole::Trainer:
            return app.config().saved_devices[core::DeviceRole::Trainer];
        case DeviceRole::HeartRate:
            return app.config().saved_devices[core::DeviceRole::HeartRate];
        case DeviceRole::PowerMeter:
            return app.config().saved_devices[core::DeviceRole::PowerMeter];
        case DeviceRole::CadenceSensor:
            // Leaves the switch for the return below it, so the function ends in a return whatever
            // value comes in.
            break;
    }
    return app.config().saved_devices[core::DeviceRole::CadenceSensor];
}

namespace {

FrameStyle card_style() {
    return card_frame({});
}

// The bodies passed in capture their caller's locals by reference, so they must run before the
// call returns and must not be stored.
void card(const std::function<void()>& body) {
    framed(card_style(), body);
}

void section_header(std::string_view text) {
    label(text, font_black(13), TEXT_MUTED);
}

void section_title(std::string_view title, std::string_view subtitle) {
    label(title, FontChoice{FontFamily::Proportional, 18}, TEXT);
    // An empty subtitle drops the gap as well as the text, so a title on its own leaves no blank
    // line.
    if (!subtitle.empty()) {
        gap(4);
        label(subtitle, font_medium(13), TEXT_MUTED);
    }
}

void device_status_row(std::string_view text, ConnectionState state) {
    const StateLook look = state_look(state, "OFFLINE");
    // Both flags of the dot are set only for a full connection. The states short of that are told
    // apart by the label and colour from state_look.
    status_dot(state == ConnectionState::Connected, state == ConnectionState::Connected);
    ImGui::SameLine(0, 8);
    label(text, font_medium(14), TEXT);
    ImGui::SameLine();
    // Moves the smaller 11-point label down a little so that it sits level with the 14-point name.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2);
    label(look.label, font_medium(11), look.color);
}

// Goes through the roles twice: first a status row for each, then one line of disconnect buttons
// for those that are connected.
void connections_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    card([&] {
        section_header("CONNECTIONS");
        gap(12);
        for (const RoleNames& r : kRoleNames) {
            device_status_row(r.title, app.sensors().state(r.role));
            gap(10);
        }
        gap(6);
        // Records whether a button already stands on this line. SameLine before the first one
        // would pull it up beside the content above; with only heart rate and cadence connected,
        // just the cadence button gets it.
        bool any = false;
        for (const RoleNames& r : kRoleNames) {
            if (!app.sensors().connected(r.role)) continue;
            if (any) ImGui::SameLine(0, 10);
            any = true;
            if (action_button(r.disconnect, false, metrics)) app.disconnect_role(r.role);
        }
    });
}

void saved_row(std::string_view role, const std::optional<core::SavedDevice>& device) {
    label(role, font_medium(13), TEXT_MUTED);
    ImGui::SameLine();
    // Both branches are made string_views so that the conditional has one type and the name is not
    // copied. The view is valid only as long as `device` is.
    label(device ? std::string_view(device->name) : std::string_view("None saved"), font_medium(13),
          TEXT);
}

void saved_devices_card(app::PelmoraApp& app) {
    card([&] {
        section_header("SAVED DEVICES");
        label("Auto-connect on launch", font_medium(12), TEXT_MUTED);
        gap(10);
        bool first = true;
        for (const RoleNames& r : kRoleNames) {
            if (!first) gap(6);
            first = false;
            saved_row(r.title, saved_device(app, r.role));
        }
    });
}

void scanner_card(app::PelmoraApp& app) {
    card([&] {
        section_header("DEVICE SCANNER");
        gap(8);
        if (top_bar_button("Scan for Devices")) app.start_scan();
        // Asked after the scan button, so a scan that begins at once already shows its spinner and
        // Stop button in this frame.
        if (app.devices().scanning()) {
            ImGui::SameLine(0, 10);
            const ImVec2 p = ImGui::GetCursorScreenPos();
            // Reserves the spinner's place in the line; the arc is then painted around the middle
            // of this 16 by 28 box, at (8, 14).
            ImGui::Dummy(ImVec2(16, 28));
            const float t = static_cast<float>(ImGui::GetTime());
            ImDrawList* dl = ImGui::GetWindowDrawList();
            // The start angle follows the clock at 6 radians a second, a turn in just over a
            // second. The arc spans 4.5 radians, about 258°, and the open part is what makes the
            // turning visible.
            dl->PathArcTo(ImVec2(p.x + 8, p.y + 14), 6.5f, t * 6.0f, t * 6.0f + 4.5f, 20);
            stroke_path(dl, TEXT_MUTED, 0, 2.0f);
            ImGui::SameLine(0, 10);
            // Lowers the text to the middle of the taller buttons. The same 6 pixels are taken off
            // again before Stop, which would otherwise hang below the line.
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 6);
            label("Scanning\u2026", font_medium(13), TEXT_MUTED);
            ImGui::SameLine(0, 10);
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 6);
            if (top_bar_button("Stop")) app.stop_scan();
            // The spinner moves only when a new frame is drawn, so another one is requested as
            // long as the scan runs.
            app.request_repaint_soon();
        }
        ImGui::SameLine(0, 10);
        if (top_bar_button("Reconnect Saved")) app.auto_reconnect_saved_devices();
    });
}

// Name and kind on the left, connect buttons on the right. The caller pushes an ID for each row,
// which keeps the "Connect" buttons of different devices apart.
void discovered_row(app::PelmoraApp& app, const devices::ScannedDevice& d) {
    const FrameStyle row =
        card_frame({.fill = Color32{0, 0, 0, 0}, .rounding = 6, .margin_x = 10, .margin_y = 6});
    framed(row, [&] {
        ImGui::BeginGroup();
        label(d.name, font_medium(14), TEXT);
        label(devices::to_string(d.kind), FontChoice{FontFamily::Proportional, 11}, TEXT_MUTED);
        ImGui::EndGroup();
        // The roles its services allow, while free; one role is a plain Connect, several are
        // named. A device without our services offers every role, always.
        const devices::RoleSet offered = devices::offered_roles(d);
        const bool unknown = d.kind == devices::DeviceKind::Unknown;
        std::vector<const RoleNames*> buttons;
        for (const RoleNames& r : kRoleNames) {
            // A role that is already connected is left out, so a second trainer offers no trainer
            // button while the first is in use. Devices of unknown kind skip this test.
            if (offered.has(r.role) && (unknown || !app.sensors().connected(r.role)))
                buttons.push_back(&r);
        }
        // Leaves only the lambda: the frame with the name and kind is still drawn, just without
        // buttons.
        if (buttons.empty()) return;
        // A device of one role gets a plain Connect; one that could be several names each.
        std::size_t roles = 0;
        for (const RoleNames& r : kRoleNames) roles += offered.has(r.role);
        // Counts the roles offered, not the buttons left over. A device that can be trainer or
        // power meter still says "As Power Meter" when the trainer role is taken, so it stays
        // clear what the button connects.
        const bool single = roles == 1 && !unknown;
        float width = 0;
        {
            ScopedFont f(font_medium(12));
            for (const RoleNames* r : buttons) {
                // The line is aligned to the right, so its width must be known before the first
                // button is drawn. Each takes its text plus padding, at least 88, and 10 for
                // spacing: two short ones need 98 each, and with the 8 below 204 is reserved. The
                // font measured with has to be the one the buttons use.
                width += std::max(88.0f, ImGui::CalcTextSize(single ? "Connect" : r->as).x +
                                             2 * ImGui::GetStyle().FramePadding.x) +
                         10;
            }
        }
        same_line_right(width + 8);
        bool first = true;
        for (const RoleNames* r : buttons) {
            if (!first) ImGui::SameLine(0, 10);
            first = false;
            ImGui::PushID(r->as);
            if (top_bar_button(single ? "Connect" : r->as)) app.connect_as(r->role, d);
            ImGui::PopID();
        }
    });
}

void ride_files_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    card([&] {
        section_header("RIDE FILES");
        gap(8);
        label(
            "Each ride is also saved as a FIT file for Strava, Garmin Connect, intervals.icu and "
            "TrainingPeaks.",
            font_medium(13), TEXT_MUTED);
        gap(6);
        label(app.ride_files_folder().string(), FontChoice{FontFamily::Proportional, 12}, TEXT);
        gap(10);
        if (action_button("Open Folder", false, metrics)) app.open_ride_files_folder();
    });
}

void coach_sound_card(app::PelmoraApp& app) {
    card([&] {
        section_header("COACH SOUND");
        gap(8);
        label(
            "Three short tones count into each step of a workout, and a chime comes with each "
            "coach cue.",
            font_medium(13), TEXT_MUTED);
        gap(10);
        // The checkbox works on a copy, and the setter is called only in the frame where it is
        // clicked. The config itself changes through the app alone; the companion and Apple Health
        // switches follow the same pattern.
        bool on = app.config().coach_sound;
        if (checkbox("Coach sound", &on)) app.set_coach_sound(on);
    });
}

// The addresses allowed to see and control rides, each with its way back.
void paired_phones(app::PelmoraApp& app) {
    // A copy: Forget changes the list while it is drawn.
    const auto addresses = app.config().companion_paired_addresses;
    // Without paired addresses the heading is left out too.
    if (addresses.empty()) return;
    gap(12);
    section_header("Paired phones");
    for (const auto& address : addresses) {
        gap(6);
        // The buttons all read "Forget", so the address is pushed as ID; with one shared ID ImGui
        // could not tell which was clicked.
        ImGui::PushID(address.c_str());
        label(address, font_medium(13), TEXT);
        same_line_right(88);
        if (top_bar_button("Forget")) app.forget_companion(address);
        ImGui::PopID();
    }
}

// The companion page's link as a QR code: a phone that scans it becomes a remote and is
// paired at once. The token stays in the code; only the address is written out.
void page_link(app::PelmoraApp& app) {
    if (!app.config().companion_enabled) return;
    const auto link = app.companion_page_link();
    // The switch can be on while the app has no link to give; the whole section then stays away
    // until there is one.
    if (!link) return;
    gap(12);
    section_header("Phone as a remote");
    gap(4);
    label("Scan with the phone's camera and open the page: no app needed", font_medium(13),
          TEXT_MUTED);
    gap(8);
    qr_code(link->url, 196);
    gap(6);
    label(link->address, font_medium(15), TEXT);
    gap(6);
    // The code above is already drawn when this is clicked, so the new link appears from the next
    // frame.
    if (top_bar_button("New Link")) app.new_companion_link();
}

// The link section checks the switch itself and vanishes when the server is off. The paired phones
// are listed either way, so an address can be forgotten with the server off.
void companion_card(app::PelmoraApp& app) {
    card([&] {
        label("Broadcast live ride data to the Pelmora iOS app on your local network",
              font_medium(13), TEXT_MUTED);
        gap(10);
        bool enabled = app.config().companion_enabled;
        if (checkbox("Enable companion server", &enabled)) app.set_companion_enabled(enabled);
        gap(6);
        const FontChoice small{FontFamily::Proportional, 12};
        // The service name and port are plain text, not read from the app, so a change to either
        // on the server side has to be repeated here.
        label("Service: _pelmora._tcp \u00b7 Port 9377", small, TEXT_MUTED);
        gap(4);
        label("iPhone manual connect: " + app.companion_connection_hint(), small, ACCENT);
        page_link(app);
        paired_phones(app);
    });
}

void health_card(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    card([&] {
        label("Sync completed rides to Apple Health and import profile data", font_medium(13),
              TEXT_MUTED);
        gap(10);
        bool enabled = app.config().health_sync_enabled;
        if (checkbox("Save workouts to Apple Health", &enabled))
            app.set_health_sync_enabled(enabled);
        gap(8);
        if (action_button("Connect Apple Health", false, metrics)) app.connect_health();
        gap(6);
        label("Manage permissions in System Settings \u2192 Privacy & Security \u2192 Health",
              FontChoice{FontFamily::Proportional, 11}, TEXT_MUTED);
    });
}

}  // namespace

// Draws the whole page anew each frame, from top to bottom. Only the device cards depend on
// Bluetooth: without an adapter one message replaces them, and the ride files, sound, service and
// companion cards still follow.
void draw_settings_page(app::PelmoraApp& app) {
    const LayoutMetrics metrics = frame_metrics(app);
    section_title("Devices", "Pair your trainer and heart rate monitor");
    gap(12);
    if (!app.devices().bluetooth_ready()) {
        card([] {
            label("Bluetooth adapter not available. Enable Bluetooth in System Settings.",
                  font_medium(14), ERROR_RED);
        });
    } else {
        // EndTable may be called only when BeginTable returned true, so it stays inside the block.
        if (ImGui::BeginTable("##device_cards", 2, ImGuiTableFlags_SizingStretchSame)) {
            ImGui::TableNextColumn();
            connections_card(app, metrics);
            ImGui::TableNextColumn();
            saved_devices_card(app);
            ImGui::EndTable();
        }
        gap(12);
        scanner_card(app);
        gap(12);
        FrameStyle discovered = card_style();
        framed(discovered, [&] {
            section_header("DISCOVERED DEVICES");
            gap(8);
            if (app.devices().scanned().empty()) {
                label("Run a scan to find trainers and heart rate monitors", font_medium(13),
                      TEXT_MUTED);
                // Ends only this card's body; the rest of the page is still drawn.
                return;
            }
            const float rows = static_cast<float>(app.devices().scanned().size());
            // Allows 62 pixels a row up to 280: three devices give 186, and from five on the list
            // stays at 280 and scrolls. EndChild is due whatever BeginChild returns, so the result
            // is not tested.
            ImGui::BeginChild("##discovered", ImVec2(0, std::min(280.0f, rows * 62.0f)), false);
            // Pushed inside the child and popped before it ends, since ImGui expects its style
            // stack to be balanced within each window.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10, 4));
            // The list is fetched again for each pass, so the bound still holds for the next row
            // if a click in this one changes it.
            for (std::size_t i = 0; i < app.devices().scanned().size(); ++i) {
                // The position serves as ID because two devices may report the same name.
                ImGui::PushID(static_cast<int>(i));
                discovered_row(app, app.devices().scanned()[i]);
                ImGui::PopID();
            }
            ImGui::PopStyleVar();
            ImGui::EndChild();
        });
    }
    gap(20);
    ride_files_card(app, metrics);
    gap(20);
    coach_sound_card(app);
    gap(20);
    intervals_card(app, metrics);
    gap(20);
    strava_card(app, metrics);
    gap(20);
    section_title("iOS Companion", "");
    companion_card(app);
    // The title and card appear only where the app reports Apple Health as available; health_card
    // itself does not check.
    if (app.health_available()) {
        gap(20);
        section_title("Apple Health", "");
        health_card(app, metrics);
    }
}

}  // namespace pelmora::ui
