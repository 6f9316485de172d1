/*
 * Passes calls on to the SimDevice, which holds the link state, and adds what needs the world:
 * simulated time, the executor for streams and the connect and disconnect events. connect() is the
 * one operation here that waits before it answers. An event is emitted after the device's state
 * has changed, so a listener finds the new state.
 */
#include "devices/central/sim/sim_peripheral.hpp"

namespace pelmora::devices::central::sim {

Task<Result<std::optional<PeripheralProperties>>> SimPeripheral::properties() {
    const auto& info = device_->info();
    co_return std::optional<PeripheralProperties>(PeripheralProperties{info.name, info.advertised});
}

Task<Done> SimPeripheral::connect() {
    // Noted before any wait and whatever the outcome, so refused attempts are recorded too.
    device_->connect_calls.push_back(world_->now());
    // A radio link takes a moment: let other tasks run before it is made.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    if (device_->faults.connect_delay) co_await world_->wait_for(*device_->faults.connect_delay);
    // Refusal and range are judged after the delay, so a device that has gone out of range
    // meanwhile fails to connect.
    auto result = device_->connect();
    if (result) world_->emit({CentralEvent::Type::DeviceConnected, id()});
    co_return result;
}

Task<Done> SimPeripheral::discover_services() {
    co_return device_->discover_services();
}

std::vector<Characteristic> SimPeripheral::characteristics() const {
    return device_->characteristics();
}

Task<Done> SimPeripheral::subscribe(const Characteristic& characteristic) {
    co_return device_->subscribe(characteristic.uuid);
}

Task<Result<std::vector<std::uint8_t>>> SimPeripheral::read(const Characteristic& characteristic) {
    co_return device_->read(characteristic.uuid);
}

Task<Done> SimPeripheral::write(const Characteristic& characteristic,
                                std::vector<std::uint8_t> bytes) {
    co_return device_->write(characteristic.uuid, std::move(bytes));
}

Task<Result<Stream<Notification>>> SimPeripheral::notifications() {
    co_return device_->open_notifications(world_->executor());
}

Task<Done> SimPeripheral::disconnect() {
    // Read before end_link() clears it, so that a second disconnect succeeds without a second
    // event.
    const bool was_connected = device_->connected();
    device_->end_link();
    if (was_connected) world_->emit({CentralEvent::Type::DeviceDisconnected, id()});
    co_return done();
}

}  // namespace pelmora::devices::central::sim
