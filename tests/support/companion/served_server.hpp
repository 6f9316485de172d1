// A companion server on loopback for the tests, with the receiving end of its commands.
#pragma once

#include "companion/server.hpp"
#include "core/channel.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

namespace pelmora::testing {

struct Served {
    core::Receiver<companion::CompanionCommand> commands;
    std::shared_ptr<companion::CompanionServer> server;
    // 0 when the server did not listen within the wait.
    std::uint16_t port = 0;
};

// A server on 127.0.0.1 (`port` 0: one of its own), once it listens or after `wait_tenths`
// tenths of a second.
inline Served serve(std::uint16_t port = 0, int wait_tenths = 50) {
    auto [tx, rx] = core::channel<companion::CompanionCommand>();
    auto server =
        companion::CompanionServer::spawn(std::move(tx), {"127.0.0.1", port, false, "test-host"});
    for (int i = 0; i < wait_tenths * 10 && server->listening_port() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto bound = server->listening_port();
    return {std::move(rx), std::move(server), bound};
}

}  // namespace pelmora::testing
