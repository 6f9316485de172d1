#include "devices/central/bluez/gatt_characteristic1.hpp"

#include "devices/central/bluez/bluez_objects.hpp"

#include <sdbus-c++/sdbus-c++.h>

namespace pelmora::devices::central::bluez {

GattCharacteristic1::GattCharacteristic1(std::shared_ptr<DbusConnection> bus, std::string path)
    : bus_(std::move(bus)), path_(std::move(path)), proxy_(bus_->proxy(path_)) {}

GattCharacteristic1::~GattCharacteristic1() = default;

Task<Done> GattCharacteristic1::start_notify() {
    try {
        auto reply = co_await bus_->call(
            *proxy_, proxy_->createMethodCall(kGattCharacteristic1, "StartNotify"));
        if (!reply) co_return Failure{reply.error()};
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    co_return done();
}

Task<Done> GattCharacteristic1::write_value(std::vector<std::uint8_t> bytes) {
    try {
        auto call = proxy_->createMethodCall(kGattCharacteristic1, "WriteValue");
        std::map<std::string, sdbus::Variant> options{
            {"type", sdbus::Variant(std::string("request"))}};
        call << bytes << options;
        auto reply = co_await bus_->call(*proxy_, std::move(call));
        if (!reply) co_return Failure{reply.error()};
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    co_return done();
}

}  // namespace pelmora::devices::central::bluez
