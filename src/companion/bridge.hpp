// The main thread's handle on the companion link: the commands clients sent, the server to
// publish to, and the last coach message handed over (so a cue goes out once, not every
// frame it stays on screen). Main thread only.
#pragma once

#include "companion/command.hpp"
#include "companion/server.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::companion {

class CompanionBridge {
  public:
    // Starts the server and returns at once; whether it manages to listen is not known here.
    static std::unique_ptr<CompanionBridge> spawn(CompanionServer::Options options = {});

    // At most `at_most` of the commands that arrived, oldest first; when more are waiting
    // the frame loop is woken again for them. Never waits.
    std::vector<ClientCommand> drain_commands(std::size_t at_most);
    // Called (on a server thread) when a command arrives, to wake the frame loop.
    void set_waker(std::function<void()> waker) {
        waker_ = waker;
        commands_.set_waker(std::move(waker));
    }

    // Hands the cue (message, tone) to the server unless its message is the one handed over
    // last; an absent cue changes nothing.
    void maybe_broadcast_coach(const std::optional<std::pair<std::string, std::string>>& cue);

    CompanionServer& server() { return *server_; }

    CompanionBridge(CommandReceiver commands, std::shared_ptr<CompanionServer> server)
        : commands_(std::move(commands)), server_(std::move(server)) {}

  private:
    CommandReceiver commands_;
    // The first command past the last drain's limit, kept for the next drain.
    std::optional<ClientCommand> carried_;
    std::function<void()> waker_;
    std::optional<std::string> last_coach_message_;
    std::shared_ptr<CompanionServer> server_;
};

}  // namespace pelmora::companion
