/*
 * Presents one BlueZ device object as a peripheral. Properties and characteristics are answered
 * from local state, while connecting, reads, writes and notification switches become D-Bus calls.
 * discover_services() fills the table that turns a characteristic into an object path, so
 * subscribe(), read() and write() fail with "not found" until it has succeeded. Notified values do
 * not return through subscribe(): they reach the streams that notifications() opens on the shared
 * context.
 */
#include "devices/central/bluez/bluez_peripheral.hpp"

#include "devices/central/bluez/gatt_characteristic1.hpp"

#include <utility>

namespace pelmora::devices::central::bluez {

BluezPeripheral::BluezPeripheral(std::shared_ptr<BluezContext> context, std::string path,
                                 std::string address)
    : context_(std::move(context)),
      path_(std::move(path)),
      address_(std::move(address)),
      device_(context_->bus(), path_) {}

// A device missing from the tree is no error: the result is a success holding an empty optional.
// UUID texts that do not parse are left out of the services.
Task<Result<std::optional<PeripheralProperties>>> BluezPeripheral::properties() {
    const DeviceInfo* info = context_->tree().device(path_);
    if (!info) co_return std::optional<PeripheralProperties>();
    PeripheralProperties properties{info->name, {}};
    for (const auto& text : info->uuids) {
        if (auto uuid = Uuid::parse(text)) properties.services.push_back(*uuid);
    }
    co_return std::optional<PeripheralProperties>(std::move(properties));
}

// The prefix test relies on error_text() putting the D-Bus error name first, with or without a
// message after it. Other failures are passed on unchanged.
Task<Done> BluezPeripheral::connect() {
    auto connected = co_await device_.connect();
    // Another program (or an earlier run) may hold the link already: that is what we want.
    if (!connected && connected.error().starts_with("org.bluez.Error.AlreadyConnected"))
        co_return done();
    co_return connected;
}

Task<Done> BluezPeripheral::discover_services() {
    const DeviceInfo* info = context_->tree().device(path_);
    if (!info) co_return Failure{"Device " + address_ + " is gone"};
    // The pointer into the tree is read only before the wait: during a suspension the device may
    // be removed, and its entry with it.
    if (!info->services_resolved && !co_await context_->wait_services_resolved(path_)) {
        co_return Failure{"Services of " + address_ + " were not resolved"};
    }
    // The GATT objects are in place once the services are resolved.
    if (auto r = co_await context_->refresh(); !r) co_return Failure{r.error()};
    // Replaced only after a successful refresh, so a failed one keeps the earlier list. Nothing
    // suspends between here and the end of the loop, so no other code on the device thread sees it
    // half filled.
    characteristics_.clear();
    for (const auto& entry : context_->tree().characteristics(path_)) {
        auto uuid = Uuid::parse(entry.uuid);
        auto service = Uuid::parse(entry.service_uuid);
        if (uuid && service)
            characteristics_.push_back({entry.path, Characteristic{*uuid, *service}});
    }
    co_return done();
}

std::vector<Characteristic> BluezPeripheral::characteristics() const {
    std::vector<Characteristic> out;
    for (const auto& [path, characteristic] : characteristics_) out.push_back(characteristic);
    return out;
}

std::optional<std::string> BluezPeripheral::characteristic_path(
    const Characteristic& wanted) const {
    for (const auto& [path, characteristic] : characteristics_) {
        if (characteristic == wanted) return path;
    }
    return std::nullopt;
}

Task<Done> BluezPeripheral::subscribe(const Characteristic& characteristic) {
    auto path = characteristic_path(characteristic);
    if (!path)
        co_return Failure{"Characteristic " + characteristic.uuid.to_string() + " not found"};
    // The proxy lives in this coroutine's frame, so it outlasts the awaited call that borrows it.
    GattCharacteristic1 gatt(context_->bus(), *path);
    auto started = co_await gatt.start_notify();
    // Remembered only on success, so that disconnect() stops just what was started.
    if (started) subscribed_.push_back(*path);
    co_return started;
}

Task<Result<std::vector<std::uint8_t>>> BluezPeripheral::read(
    const Characteristic& characteristic) {
    auto path = characteristic_path(characteristic);
    if (!path)
        co_return Failure{"Characteristic " + characteristic.uuid.to_string() + " not found"};
    GattCharacteristic1 gatt(context_->bus(), *path);
    auto value = co_await gatt.read_value();
    if (!value) co_return Failure{value.error()};
    co_return std::move(*value);
}

Task<Done> BluezPeripheral::write(const Characteristic& characteristic,
                                  std::vector<std::uint8_t> bytes) {
    auto path = characteristic_path(characteristic);
    if (!path)
        co_return Failure{"Characteristic " + characteristic.uuid.to_string() + " not found"};
    GattCharacteristic1 gatt(context_->bus(), *path);
    co_return co_await gatt.write_value(std::move(bytes));
}

Task<Result<Stream<Notification>>> BluezPeripheral::notifications() {
    co_return context_->open_notifications(path_);
}

// The list is moved out of subscribed_ before the first suspension, so a subscribe() running
// meanwhile cannot disturb the loop. Failing StopNotify calls are ignored; the result is that of
// Disconnect alone.
Task<Done> BluezPeripheral::disconnect() {
    // Our notifications end with the link we asked to end; a link shared with another
    // program would otherwise keep them coming.
    for (const auto& path : std::exchange(subscribed_, {})) {
        GattCharacteristic1 gatt(context_->bus(), path);
        (void)co_await gatt.stop_notify();
    }
    co_return co_await device_.disconnect();
}

}  // namespace pelmora::devices::central::bluez
