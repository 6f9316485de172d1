#include "devices/central/bluez/adapter1.hpp"

#include "devices/central/bluez/bluez_objects.hpp"

#include <sdbus-c++/sdbus-c++.h>

namespace pelmora::devices::central::bluez {

Adapter1::Adapter1(std::shared_ptr<DbusConnection> bus, std::string path)
    : bus_(std::move(bus)), path_(std::move(path)), proxy_(bus_->proxy(path_)) {}

Adapter1::~Adapter1() = default;

Task<Done> Adapter1::set_discovery_filter(std::vector<std::string> uuids, std::string transport) {
    try {
        auto call = proxy_->createMethodCall(kAdapter1, "SetDiscoveryFilter");
        std::map<std::string, sdbus::Variant> filter{{"UUIDs", sdbus::Variant(uuids)},
                                                     {"Transport", sdbus::Variant(transport)}};
        call << filter;
        auto reply = co_await bus_->call(*proxy_, std::move(call));
        if (!reply) co_return Failure{reply.error()};
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    co_return done();
}

Task<Done> Adapter1::call_plain(const char* method) {
    try {
        auto reply = co_await bus_->call(*proxy_, proxy_->createMethodCall(kAdapter1, method));
        if (!reply) co_return Failure{reply.error()};
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    co_return done();
}

Task<Done> Adapter1::start_discovery() {
    return call_plain("StartDiscovery");
}

Task<Done> Adapter1::stop_discovery() {
    return call_plain("StopDiscovery");
}

}  // namespace pelmora::devices::central::bluez
