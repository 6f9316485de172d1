// A companion server on loopback for the tests, with the receiving end of its commands.
#pragma once

#include "companion/server.hpp"
#include "core/channel.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace pelmora::testing {

struct Served {
    core::Receiver<companion::ClientCommand> commands;
    std::shared_ptr<companion::CompanionServer> server;
    // 0 when the server did not listen within the wait.
    std::uint16_t port = 0;
};

// Test options: 127.0.0.1, no advertisement, no pairing asked (the pairing tests ask for it).
inline companion::CompanionServer::Options test_options(std::uint16_t port = 0) {
    companion::CompanionServer::Options options;
    options.address = "127.0.0.1";
    options.port = port;
    options.advertise = false;
    options.host_name = "test-host";
    options.pairing.required = false;
    return options;
}

// A server with these options, once it listens or after `wait_tenths` tenths of a second.
inline Served serve_with(companion::CompanionServer::Options options, int wait_tenths = 50) {
    auto [tx, rx] = core::channel<companion::ClientCommand>();
    auto server = companion::CompanionServer::spawn(std::move(tx), std::move(options));
    for (int i = 0; i < wait_tenths * 10 && server->listening_port() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto bound = server->listening_port();
    return {std::move(rx), std::move(server), bound};
}

// How many of these texts are ride states.
inline std::size_t ride_states_in(const std::deque<std::string>& texts) {
    std::size_t n = 0;
    for (const auto& t : texts) n += t.starts_with(R"({"type":"ride_state")");
    return n;
}

// A server on 127.0.0.1 (`port` 0: one of its own) with the test options.
inline Served serve(std::uint16_t port = 0, int wait_tenths = 50) {
    return serve_with(test_options(port), wait_tenths);
}

}  // namespace pelmora::testing
