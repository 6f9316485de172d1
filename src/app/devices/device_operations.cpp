// The model's device operations: connecting a device in a role remembers it as the role's
// saved device, the adapter's readiness brings the saved devices back, and a run without
// Bluetooth can switch to the simulated devices. Main thread.
#include "app/pelmora_app.hpp"

namespace pelmora::app {

void PelmoraApp::connect_as(core::DeviceRole role, const devices::ScannedDevice& device) {
    // Remembered before it answers: a device that never answers is still tried at launch.
    riders_.remember(role, core::SavedDevice{device.id, device.name});
    devices_.connect(role, device.id);
}

void PelmoraApp::disconnect_role(core::DeviceRole role) {
    devices_.disconnect(role);
}

void PelmoraApp::start_scan() {
    devices_.start_scan();
}

void PelmoraApp::stop_scan() {
    devices_.stop_scan();
}

void PelmoraApp::auto_reconnect_saved_devices() {
    devices_.reconnect_saved(riders_.config().saved_devices);
}

void PelmoraApp::use_simulated_devices() {
    if (simulated_devices_ || !env_.start_devices) return;
    auto [commands_tx, commands_rx] = core::channel<devices::BleCommand>();
    auto [events_tx, events_rx] = core::channel<devices::BleEvent>();
    if (auto error = env_.start_devices(std::move(commands_rx), std::move(events_tx), "sim")) {
        devices_.set_error("Could not start the simulated devices: " + *error);
        return;
    }
    simulated_devices_ = true;
    // The old manager ended with its adapter; nothing of it is connected.
    devices_.replace(std::move(commands_tx), std::move(events_rx));
    // The rider asked to try riding: the simulated trainer and strap connect at once.
    devices_.find_and_connect({core::DeviceRole::Trainer, core::DeviceRole::HeartRate});
    show_status("Using simulated devices");
}

}  // namespace pelmora::app
