#include "devices/central/bluez/device1.hpp"

#include "devices/central/bluez/bluez_objects.hpp"

#include <sdbus-c++/sdbus-c++.h>

namespace pelmora::devices::central::bluez {

Device1::Device1(std::shared_ptr<DbusConnection> bus, std::string path)
    : bus_(std::move(bus)), path_(std::move(path)), proxy_(bus_->proxy(path_)) {}

Device1::~Device1() = default;

Task<Done> Device1::call_plain(const char* method) {
    try {
        auto reply = co_await bus_->call(*proxy_, proxy_->createMethodCall(kDevice1, method));
        if (!reply) co_return Failure{reply.error()};
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    co_return done();
}

Task<Done> Device1::connect() {
    return call_plain("Connect");
}

Task<Done> Device1::disconnect() {
    return call_plain("Disconnect");
}

}  // namespace pelmora::devices::central::bluez
