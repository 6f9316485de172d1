/*
 * Sends Connect and Disconnect for one device object through call_method(). The returned tasks
 * borrow the bus and proxy held here, so the Device1 has to outlive them.
 */
#include "devices/central/bluez/device1.hpp"

#include "devices/central/bluez/bluez_objects.hpp"
#include "devices/central/bluez/method_call.hpp"

namespace pelmora::devices::central::bluez {

Device1::Device1(std::shared_ptr<DbusConnection> bus, std::string path)
    : bus_(std::move(bus)), path_(std::move(path)), proxy_(bus_->proxy(path_)) {}

Device1::~Device1() = default;

Task<Done> Device1::connect() {
    return call_method(*bus_, *proxy_, kDevice1, "Connect");
}

Task<Done> Device1::disconnect() {
    return call_method(*bus_, *proxy_, kDevice1, "Disconnect");
}

}  // namespace pelmora::devices::central::bluez
