// One BlueZ method call whose reply carries nothing we read, as a single coroutine: the
// call is built, sent and waited for, and whatever goes wrong on the way (sdbus-c++ throws
// while building, BlueZ answers with an error) becomes the error text. Only the bluez
// layer's sources include this: it brings in sdbus-c++. Device thread only.
#pragma once

#include "devices/central/bluez/dbus_connection.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace pelmora::devices::central::bluez {

// An a{sv} argument, such as a discovery filter or write options. Its values become D-Bus
// variants only while the call is built, so that failing to build one is reported like any
// other failure of the call.
using Options = std::map<std::string, std::variant<std::string, std::vector<std::string>>>;

namespace detail {

template <class Arg>
void append(sdbus::MethodCall& call, const Arg& arg) {
    call << arg;
}

inline void append(sdbus::MethodCall& call, const Options& options) {
    std::map<std::string, sdbus::Variant> dict;
    for (const auto& [key, value] : options) {
        dict.emplace(key, std::visit([](const auto& v) { return sdbus::Variant(v); }, value));
    }
    call << dict;
}

}  // namespace detail

// Calls `method` of `interface` on the proxy's object with `args`, in order. The bus and
// the proxy have to outlive the returned task.
template <class... Args>
Task<Done> call_method(DbusConnection& bus, sdbus::IProxy& proxy, const char* interface,
                       const char* method, Args... args) {
    try {
        auto call = proxy.createMethodCall(interface, method);
        (detail::append(call, args), ...);
        auto reply = co_await bus.call(proxy, std::move(call));
        if (!reply) co_return Failure{reply.error()};
    } catch (const sdbus::Error& e) {
        co_return Failure{error_text(e)};
    }
    co_return done();
}

}  // namespace pelmora::devices::central::bluez
