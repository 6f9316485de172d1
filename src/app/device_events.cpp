// How each device event changes the application state.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"

namespace pelmora::app {
namespace {

// Joins the handlers into one callable, so std::visit picks the one whose parameter matches the
// event. There is no catch-all handler, so an event type added to the variant without one fails to
// compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

std::vector<std::string> PelmoraApp::reconnect_notices() const {
    // Adds one line for each role that is connecting now, in a fixed order: trainer, heart rate,
    // power meter, cadence. The list is empty when none is.
    std::vector<std::string> out;
    if (sensors.trainer_state() == devices::ConnectionState::Connecting)
        out.emplace_back("Reconnecting trainer\u2026");
    if (sensors.hr_state() == devices::ConnectionState::Connecting)
        out.emplace_back("Reconnecting heart rate\u2026");
    if (sensors.state(devices::DeviceRole::PowerMeter) == devices::ConnectionState::Connecting)
        out.emplace_back("Reconnecting power meter\u2026");
    if (sensors.state(devices::DeviceRole::CadenceSensor) == devices::ConnectionState::Connecting)
        out.emplace_back("Reconnecting cadence sensor\u2026");
    return out;
}

void PelmoraApp::handle_device_event(const devices::BleEvent& event) {
    // Readings and discoveries ask for a frame of their own.
    const auto repaint = [this] {
        // The viewport may not be set, and then the request is dropped.
        if (viewport_) viewport_->request_repaint();
    };
    // A connection is logged too, so that whoever drives the program from outside can wait
    // for it.
    const auto connected = [this](std::string text) {
        // Logged before the text is moved into the status message, since the move leaves it
        // unspecified.
        logging::info("pelmora::app::devices", "{}", text);
        status_message = std::move(text);
        // A successful connection takes an earlier device error off the screen.
        device_error.reset();
    };
    using namespace devices::event;
    std::visit(Overloaded{
                   [&](const AdapterReady&) {
                       // Set before the reconnect starts, so whatever runs from there sees the
                       // adapter as ready.
                       bluetooth_ready = true;
                       auto_reconnect_saved_devices();
                   },
                   [&](const AdapterUnavailable& e) {
                       // The message stays in device_error until a later error replaces it or a
                       // connection or status event clears it.
                       bluetooth_ready = false;
                       device_error = e.message;
                   },
                   [&](const ScanStarted&) {
                       scanning = true;
                       // The list and its index are emptied together, because the index holds
                       // positions in the list and old ones would point at wrong or absent
                       // entries.
                       scanned_devices.clear();
                       scanned_index.clear();
                   },
                   [&](const ScanStopped&) { scanning = false; },
                   [&](const DeviceDiscovered& e) {
                       // A device seen again is updated in place and keeps its row. After A, B, A
                       // the list is A, B with the newer data for A, and the index maps A to 0 and
                       // B to 1.
                       if (auto it = scanned_index.find(e.device.id); it != scanned_index.end()) {
                           scanned_devices[it->second] = e.device;
                       } else {
                           // Indexed before it is appended, because the size at this point is the
                           // position the device is about to take.
                           scanned_index.emplace(e.device.id, scanned_devices.size());
                           scanned_devices.push_back(e.device);
                       }
                       repaint();
                   },
                   [&](const TrainerStatus& e) { sensors.trainer_status(e.state); },
                   [&](const HeartRateStatus& e) { sensors.hr_status(e.state); },
                   [&](const TrainerData& e) {
                       // Readings are stamped with the monotonic clock as they are handled, so a
                       // change of the system time does not affect their age.
                       sensors.trainer_data(e, env_.monotonic_now());
                       repaint();
                   },
                   [&](const HeartRateReading& e) {
                       sensors.heart_rate(e.bpm, env_.monotonic_now());
                       repaint();
                   },
                   [&](const Status& e) {
                       // Unlike the reconnect notice further down, a status message also clears
                       // the device error.
                       status_message = e.message;
                       device_error.reset();
                   },
                   [&](const TrainerConnected& e) {
                       // The id and name are handed over to be remembered before the connection is
                       // announced, so code that waits for the log line finds that step done.
                       remember_trainer(e.id, e.name);
                       sensors.trainer_capabilities(e.capabilities);
                       connected("Trainer connected: " + e.name);
                   },
                   [&](const HeartRateConnected& e) {
                       remember_heart_rate(e.id, e.name);
                       connected("Heart rate connected: " + e.name);
                   },
                   [&](const ReconnectStarted&) {
                       // Sets only the message: an error already shown stays until a connection or
                       // status event clears it.
                       status_message = "Reconnecting to saved devices\u2026";
                   },
                   [&](const Error& e) { device_error = e.message; },
                   [&](const PowerMeterStatus& e) {
                       // The power meter and cadence sensor share one call that takes the role,
                       // while the trainer and heart rate have calls of their own.
                       sensors.status(devices::DeviceRole::PowerMeter, e.state);
                   },
                   [&](const CadenceSensorStatus& e) {
                       sensors.status(devices::DeviceRole::CadenceSensor, e.state);
                   },
                   [&](const PowerMeterData& e) {
                       sensors.power_meter_data(e, env_.monotonic_now());
                       repaint();
                   },
                   [&](const CadenceData& e) {
                       // Stamped on arrival like the other readings, and followed by a repaint
                       // because a new value is there to show.
                       sensors.cadence_data(e.cadence_rpm, env_.monotonic_now());
                       repaint();
                   },
                   [&](const PowerMeterConnected& e) {
                       remember_power_meter(e.id, e.name);
                       connected("Power meter connected: " + e.name);
                   },
                   [&](const CadenceSensorConnected& e) {
                       remember_cadence_sensor(e.id, e.name);
                       connected("Cadence sensor connected: " + e.name);
                   },
               },
               event);
}

}  // namespace pelmora::app
