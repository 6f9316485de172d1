// The companion WebSocket server. It runs on its own thread ("pelmora-companion") with a
// two-worker event loop; the main thread hands it ready-made messages and never waits for
// the network. Clients get hello, the latest snapshot, then the ride state four times a
// second; their commands arrive on the command channel.
//
// update_*, push_coach_cue and broadcast are for the main thread (any thread is safe).
#pragma once

#include "companion/command.hpp"
#include "companion/net.hpp"
#include "companion/protocol.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pelmora::companion {

struct ServerCore;

class CompanionServer {
  public:
    struct Options {
        std::string address = "0.0.0.0";
        std::uint16_t port = kCompanionPort;  // 0: any free port (tests)
        bool advertise = true;                // announce the service over DNS-SD
        std::string host_name;                // empty: the computer's own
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
    // Appends the text to the outgoing queue of every connected client.
    void broadcast(std::string text);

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
