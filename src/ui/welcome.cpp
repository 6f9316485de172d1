// The home page: greeting, who rides, the device slots and the one sensible next step.
#include "app/pelmora_app.hpp"
#include "core/local_date_time.hpp"
#include "ui/components.hpp"
#include "ui/item_probe.hpp"
#include "ui/pages.hpp"
#include "ui/palette.hpp"

#include <imgui.h>

#include <algorithm>

namespace pelmora::ui {

using devices::ConnectionState;

// Takes the time since local midnight. Each range includes its start and excludes its end, so
// 12:00:00 is already afternoon and 21:00:00 gets the general greeting, which lasts until
// 04:59:59.
std::string_view greeting_for(std::chrono::seconds t) {
    using namespace std::chrono_literals;
    if (t >= 5h && t < 12h) return "Good morning";
    if (t >= 12h && t < 17h) return "Good afternoon";
    if (t >= 17h && t < 21h) return "Good evening";
    return "Welcome back";
}

// Maps a connection state to a word and a colour. The caller supplies the word for a disconnected
// device, which is also the result for a value outside the listed ones.
StateLook state_look(ConnectionState state, std::string_view offline) {
    switch (state) {
        case ConnectionState::Connecting:
            return {"CONNECTING", WARNING_AMBER};
        case ConnectionState::Connected:
            return {"CONNECTED", ACCENT};
        case ConnectionState::Disconnected:
            break;
    }
    return {offline, TEXT_MUTED};
}

// Derives the layout sizes from the viewport's height, the ride page and fullscreen, so pages and
// cards that call it within the same state get matching sizes.
LayoutMetrics frame_metrics(const app::PelmoraApp& app) {
    return compute_layout_metrics(ImGui::GetMainViewport()->Size.y,
                                  app.ui().page == app::Page::riding, app.ui().fullscreen);
}

namespace {

// Draws one device as a fixed block of 256 by 96 px, so that slots line up and a divider can be
// placed between them. A saved device adds its name as an extra line only if that name is not
// empty.
void device_slot(std::string_view title, const std::optional<core::SavedDevice>& device,
                 ConnectionState state) {
    const StateLook look = state_look(state, "NOT CONNECTED");
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    // An invisible item of zero height makes the group at least 256 px wide; the cursor then goes
    // back so that the content starts at the same corner.
    ImGui::Dummy(ImVec2(256, 0));
    ImGui::SetCursorScreenPos(start);
    status_dot(state == ConnectionState::Connected, state == ConnectionState::Connected);
    ImGui::SameLine(0, 6);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 1);
    label(look.label, font_medium(11), look.color);
    gap(10);
    label(title, font_black(16), TEXT);
    if (device && !device->name.empty()) label(device->name, font_medium(12), TEXT_MUTED);
    ImGui::EndGroup();
    // The slot keeps its 96 px height however few lines it holds.
    const float used = ImGui::GetItemRectSize().y;
    // Goes back to the slot's corner and reserves the full block over what was drawn. That makes
    // this block the last item, so a following SameLine continues to the right of 256 px and the
    // row is 96 px high. A group 60 px high thus still takes 96.
    if (used < 96) {
        ImGui::SetCursorScreenPos(ImVec2(start.x, start.y));
        ImGui::Dummy(ImVec2(256, 96));
    }
}

// Shows the trainer and heart rate slots on every frame, paired or not, with the optional sensors
// on a row below.
void devices_panel(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    FrameStyle style = hero_card_frame(metrics);
    // Uses the available width but counts at least 560 before taking off 36: 700 px available
    // gives 664, and 400 px gives 524, the width of the rider card on the home page.
    style.min_content =
        ImVec2(std::max(1.0f, std::max(560.0f, ImGui::GetContentRegionAvail().x) - 36), 0);
    framed(style, [&] {
        device_slot("Smart Trainer", app.config().saved_devices[core::DeviceRole::Trainer],
                    app.sensors().trainer_state());
        ImGui::SameLine(0, 16);
        // The divider is painted straight into the draw list, which does not move the cursor. The
        // 12 by 96 dummy afterwards reserves its space, with the line in the middle at 6 px.
        const ImVec2 p = ImGui::GetCursorScreenPos();
        stroke_line(ImGui::GetWindowDrawList(), ImVec2(p.x + 6, p.y), ImVec2(p.x + 6, p.y + 96),
                    BORDER, 1.0f);
        ImGui::Dummy(ImVec2(12, 96));
        ImGui::SameLine(0, 16);
        device_slot("Heart Rate", app.config().saved_devices[core::DeviceRole::HeartRate],
                    app.sensors().hr_state());
        // The power meter and cadence sensor have a slot once the rider paired one, on a
        // second row like the first.
        bool row_started = false;
        // The first paired sensor opens the second row with a gap; a later one joins that row
        // behind a divider. With only a cadence sensor paired, it takes the left place and no
        // divider is drawn.
        const auto extra_slot = [&](const char* title,
                                    const std::optional<core::SavedDevice>& device,
                                    devices::DeviceRole role) {
            if (!device) return;
            if (row_started) {
                ImGui::SameLine(0, 16);
                const ImVec2 at = ImGui::GetCursorScreenPos();
                stroke_line(ImGui::GetWindowDrawList(), ImVec2(at.x + 6, at.y),
                            ImVec2(at.x + 6, at.y + 96), BORDER, 1.0f);
                ImGui::Dummy(ImVec2(12, 96));
                ImGui::SameLine(0, 16);
            } else {
                gap(12);
                row_started = true;
            }
            device_slot(title, device, app.sensors().state(role));
        };
        extra_slot("Power Meter", app.config().saved_devices[core::DeviceRole::PowerMeter],
                   devices::DeviceRole::PowerMeter);
        extra_slot("Cadence Sensor", app.config().saved_devices[core::DeviceRole::CadenceSensor],
                   devices::DeviceRole::CadenceSensor);
    });
}

// Hovered and pressed fills equal the normal one, so the toolkit's own colour change disappears.
// The hover effect is painted by hand instead.
bool big_ride_button() {
    ScopedFont font(font_black(24));
    ImGui::PushStyleColor(ImGuiCol_Text, WHITE.to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_Button, ACCENT.to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ACCENT.to_imvec4());
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ACCENT.to_imvec4());
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12);
    const bool clicked = ImGui::Button("Ride", ImVec2(360, 64));
    // A white veil with alpha 24 of 255 goes over the finished button, text included. Its corner
    // radius of 12 must match the button's rounding, or the corners would show.
    if (ImGui::IsItemHovered()) {
        ImGui::GetWindowDrawList()->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                  IM_COL32(255, 255, 255, 24), 12);
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    note_item("Ride");
    return clicked;
}

// Picks a single next step in order of urgency: Bluetooth first, then a connection in progress,
// then riding or pairing a trainer. The first two return early, so the ride button shows up only
// with Bluetooth ready, no device connecting and the trainer connected. The recovered ride notice
// stands above whichever applies.
void draw_status_and_action(app::PelmoraApp& app, const LayoutMetrics& metrics) {
    if (app.ui().recovered_ride_notice) {
        label(*app.ui().recovered_ride_notice, font_medium(13), ACCENT);
        gap(8);
    }
    if (!app.devices().bluetooth_ready()) {
        label("Enable Bluetooth in System Settings", font_medium(14), WARNING_AMBER);
        // Not offered again once the simulated devices are in use.
        if (!app.simulated_devices()) {
            // A newcomer without an adapter can still see what riding looks like.
            gap(12);
            if (action_button("Try with simulated devices", false, metrics, 230)) {
                app.use_simulated_devices();
            }
        }
        return;
    }
    const auto connecting = [&](devices::DeviceRole role) {
        return app.sensors().state(role) == ConnectionState::Connecting;
    };
    // Checks every role in kDeviceRoles, so an optional sensor that is still connecting also holds
    // back the ride button.
    if (std::any_of(devices::kDeviceRoles.begin(), devices::kDeviceRoles.end(), connecting)) {
        spinner(8, WARNING_AMBER);
        ImGui::SameLine();
        label("Connecting to saved devices\u2026", font_medium(14), WARNING_AMBER);
        return;
    }
    const bool trainer_connected = app.sensors().trainer_state() == ConnectionState::Connected;
    // A device error takes precedence over the status message, which is shown only while no
    // trainer is connected. Neither one returns, so the button below still follows.
    if (app.devices().error()) {
        label(*app.devices().error(), font_medium(13), ERROR_RED);
        gap(8);
    } else if (!trainer_connected && app.ui().status_message) {
        label(*app.ui().status_message, font_medium(13), ACCENT);
        gap(8);
    }
    if (trainer_connected) {
        if (big_ride_button()) app.go_to(app::Page::ride_setup);
    } else {
        label("Pair your trainer in Settings to get started", font_medium(14), TEXT_MUTED);
        gap(12);
        if (action_button("Open Settings", false, metrics)) app.go_to(app::Page::settings);
    }
}

}  // namespace

// Reads the clock on each frame and converts it to local time, so the greeting changes at its
// boundaries on the next redraw.
void draw_home_page(app::PelmoraApp& app) {
    const LayoutMetrics metrics = frame_metrics(app);
    const auto local = core::to_local(app.env().wall_now());
    const auto c = core::civil(local);
    const std::chrono::seconds time_of_day = std::chrono::hours(c.hour) +
                                             std::chrono::minutes(c.minute) +
                                             std::chrono::seconds(c.second);

    label(greeting_for(time_of_day), font_black(36), TEXT);
    gap(16);
    draw_welcome_card(app, metrics);
    label("Who's riding?", font_medium(16), TEXT_MUTED);
    gap(12);
    FrameStyle rider_card = hero_card_frame(metrics);
    rider_card.min_content = ImVec2(560 - 36, 0);
    // The card's minimum content width is 524 px, and the switcher is drawn inside it, so choosing
    // a rider comes before the device slots on the page.
    framed(rider_card, [&] { draw_profile_switcher(app, {"Riding", 36, 112, 96}); });
    gap(20);
    label("Connect your devices and start riding", font_medium(16), TEXT_MUTED);
    gap(12);
    devices_panel(app, metrics);
    gap(20);
    draw_status_and_action(app, metrics);
    gap(12);
    label("Heart rate monitor is optional", font_medium(12), TEXT_MUTED);
    // The spinner turns: keep drawing while something is connecting.
    const auto connecting = [&](devices::DeviceRole role) {
        return app.sensors().state(role) == ConnectionState::Connecting;
    };
    // Tested at page level, so it also holds when draw_status_and_action returned early for
    // missing Bluetooth. Each request leads to a redraw that tests again, and the requests from
    // here stop once no role is connecting.
    if (std::any_of(devices::kDeviceRoles.begin(), devices::kDeviceRoles.end(), connecting)) {
        app.request_repaint_soon();
    }
}

}  // namespace pelmora::ui
