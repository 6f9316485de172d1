// The companion WebSocket server. It runs on its own thread ("pelmora-companion") with a
// two-worker event loop; the main thread hands it ready-made messages and never waits for
// the network. Paired clients get hello, the latest snapshot, then the ride state four times
// a second; their commands arrive on the command channel. A client that is not paired gets
// hello only until the rider allows its address (or it carries the link token).
//
// update_*, push_coach_cue, broadcast, send_to and the pairing calls are for the main thread
// (any thread is safe).
#pragma once

#include "companion/command.hpp"
#include "companion/net.hpp"
#include "companion/protocol.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmora::companion {

struct ServerCore;

class CompanionServer {
  public:
    struct Options {
        std::string address = "0.0.0.0";
        std::uint16_t port = kCompanionPort;  // 0: any free port (tests)
        bool advertise = true;                // announce the service over DNS-SD
        std::string host_name;                // empty: the computer's own

        // What one network neighbour may hold of the server; extra connections are closed
        // at once. A paired address (or the link token) is let in by closing the stranger
        // that holds the most.
        struct Limits {
            std::size_t connections = 16;
            std::size_t per_address = 4;            // for an address that is not paired
            std::size_t upgrading_per_address = 2;  // connected but not yet WebSocket
            std::size_t waiting_per_address = 2;    // WebSocket, waiting for the rider
            std::chrono::milliseconds first_byte_time{3'000};
            std::chrono::milliseconds upgrade_time{10'000};
            unsigned commands_per_second = 10;  // more closes the client (policy violation)
        };
        Limits limits;

        struct Pairing {
            bool required = true;
            std::vector<std::string> addresses;      // allowed already
            std::string token;                       // empty: no connection pairs by token
            std::chrono::milliseconds wait{60'000};  // an unanswered client is closed then
            // New addresses beyond these are refused until the rider answers one.
            std::size_t waiting_addresses = 3;
        };
        Pairing pairing;
    };

    // Starts the server thread and returns at once, before the server listens.
    static std::shared_ptr<CompanionServer> spawn(CommandSender commands, Options options);
    static std::shared_ptr<CompanionServer> spawn(CommandSender commands) {
        return spawn(std::move(commands), Options{});
    }

    // Stores the ride state; the broadcast loop sends it every 250 ms.
    void update_ride_state(const ServerMessage& ride_state);
    // Stores the snapshot that clients get when they connect or ask for it.
    void update_sync(const ServerMessage& sync);
    // Stores the cue and broadcasts it now; the broadcast loop sends it once more.
    void push_coach_cue(const ServerMessage& coach_cue);
    // Appends the text to the outgoing queue of every paired client.
    void broadcast(std::string text);
    // Appends the text to one client's queue; dropped when that client is gone or unpaired.
    void send_to(std::uint64_t client, std::string text);

    // Pairing answers. `pair` lets the address's waiting connections in (they get the
    // snapshot and broadcasts from now on) and lets later ones in without asking; `deny`
    // closes its waiting connections; `forget` takes the address back and closes its
    // connections.
    void pair(const std::string& address);
    void deny(const std::string& address);
    void forget(const std::string& address);
    // Replaces the companion page link's token: later connections that carry the old one
    // are asked about like any other (connections paired by it stay).
    void set_link_token(std::string token);
    // The addresses with a connection waiting for an answer now, oldest first.
    std::vector<std::string> pairing_requests() const;

    // The port listened on, 0 before listening or when the port could not be bound.
    std::uint16_t listening_port() const;
    // The clients registered now.
    std::size_t client_count() const;

    explicit CompanionServer(std::shared_ptr<ServerCore> core) : core_(std::move(core)) {}
    ~CompanionServer();
    CompanionServer(const CompanionServer&) = delete;
    CompanionServer& operator=(const CompanionServer&) = delete;

  private:
    std::shared_ptr<ServerCore> core_;
};

}  // namespace pelmora::companion
