/*
 * Joins the main thread to the server: commands come in through a channel whose sending end the
 * server gets, and coach cues go out through the server.
 */
#include "companion/bridge.hpp"

#include <utility>

namespace pelmora::companion {

std::unique_ptr<CompanionBridge> CompanionBridge::spawn(CompanionServer::Options options) {
    auto [tx, rx] = core::channel<ClientCommand>();
    auto server = CompanionServer::spawn(std::move(tx), std::move(options));
    return std::make_unique<CompanionBridge>(std::move(rx), std::move(server));
}

std::vector<ClientCommand> CompanionBridge::drain_commands(std::size_t at_most) {
    std::vector<ClientCommand> out;
    if (at_most == 0) return out;
    if (carried_) out.push_back(std::move(*std::exchange(carried_, std::nullopt)));
    while (out.size() < at_most) {
        auto command = commands_.try_recv();
        if (!command) return out;
        out.push_back(std::move(*command));
    }
    // Taking one more command is how this learns that more are waiting, so it is kept and goes out
    // first next time. With a limit of 2 and 3 waiting, two are returned and the third is carried.
    carried_ = commands_.try_recv();
    if (carried_ && waker_) waker_();
    return out;
}

void CompanionBridge::maybe_broadcast_coach(
    const std::optional<std::pair<std::string, std::string>>& cue) {
    if (!cue || cue->first == last_coach_message_) return;
    last_coach_message_ = cue->first;
    server_->push_coach_cue({server::CoachCue{cue->first, cue->second}});
}

}  // namespace pelmora::companion
