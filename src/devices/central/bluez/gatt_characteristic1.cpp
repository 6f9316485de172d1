/*
 * Issues the GATT calls of one characteristic object. Those without a result go through
 * call_method(), while read_value() builds its own call because it has to unpack the reply. The
 * tasks borrow the proxy, so this object has to live until they finish.
 */
#include "devices/central/bluez/gatt_characteristic1.hpp"

#include "devices/central/bluez/bluez_objects.hpp"
#include "devices/central/bluez/method_call.hpp"

namespace pelmora::devices::central::bluez {

GattCharacteristic1::GattCharacteristic1(std::shared_ptr<DbusConnection> bus, std::string path)
    : bus_(std::move(bus)), path_(std::move(path)), proxy_(bus_->proxy(path_)) {}

GattCharacteristic1::~GattCharacteristic1() = default;

Task<Done> GattCharacteristic1::start_notify() {
    return call_method(*bus_, *proxy_, kGattCharacteristic1, "StartNotify");
}

Task<Done> GattCharacteristic1::stop_notify() {
    return call_method(*bus_, *proxy_, kGattCharacteristic1, "StopNotify");
}

Task<Done> GattCharacteristic1::write_value(std::vector<std::uint8_t> bytes) {
    return call_method(*bus_, *proxy_, kGattCharacteristic1, "WriteValue", std::move(bytes),
                       Options{{"type", "request"}});
}

Task<Result<std::vector<std::uint8_t>>> GattCharacteristic1::read_value() {
    std::vector<std::uint8_t> value;
    // Covers unpacking as well as building: a reply that is not a byte array throws and becomes a
    // Failure.
    try {
        auto call = proxy_->createMethodCall(kGattCharacteristic1, "ReadValue");
        // ReadValue takes an options dictionary even when there is nothing to set.
        call << std::map<std::string, sdbus::Variant>{};
        auto reply = co_await bus_->call(*proxy_, std::move(call));
        if (!reply) co_return Failure{reply.error()};
        *(*reply) >> value;
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    co_return value;
}

}  // namespace pelmora::devices::central::bluez
