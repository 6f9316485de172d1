#include "companion/bridge.hpp"

namespace pelmora::companion {

std::unique_ptr<CompanionBridge> CompanionBridge::spawn(CompanionServer::Options options) {
    auto [tx, rx] = core::channel<CompanionCommand>();
    auto server = CompanionServer::spawn(std::move(tx), std::move(options));
    return std::make_unique<CompanionBridge>(std::move(rx), std::move(server));
}

std::vector<CompanionCommand> CompanionBridge::drain_commands() {
    std::vector<CompanionCommand> out;
    while (auto command = commands_.try_recv()) out.push_back(std::move(*command));
    return out;
}

void CompanionBridge::maybe_broadcast_coach(
    const std::optional<std::pair<std::string, std::string>>& cue) {
    if (!cue || cue->first == last_coach_message_) return;
    last_coach_message_ = cue->first;
    server_->push_coach_cue({server::CoachCue{cue->first, cue->second}});
}

}  // namespace pelmora::companion
