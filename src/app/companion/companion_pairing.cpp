// The addresses waiting for the rider's answer, and the pace of the phone's saves.
#include "app/companion/companion_pairing.hpp"

#include "core/logging.hpp"

#include <algorithm>

namespace pelmora::app {

void CompanionPairing::ask(const std::string& address) {
    // Keeps each address in the queue once and at its first place, so asking again neither moves
    // it nor logs a second time.
    if (std::find(asking_.begin(), asking_.end(), address) != asking_.end()) return;
    asking_.push_back(address);
    logging::info("pelmora::app::companion", "Asking the rider whether {} may pair", address);
}

std::optional<std::string> CompanionPairing::current() const {
    if (asking_.empty()) return std::nullopt;
    return asking_.front();
}

void CompanionPairing::drop(const std::string& address) {
    std::erase(asking_, address);
}

void CompanionPairing::keep_only(const std::vector<std::string>& waiting) {
    // The addresses that remain keep their order, so the oldest is still asked about first.
    std::erase_if(asking_, [&](const std::string& address) {
        return std::find(waiting.begin(), waiting.end(), address) == waiting.end();
    });
}

void CompanionPairing::refuse(const std::string& address) {
    // Leaves the queue first, so current() no longer returns an address that has been answered.
    drop(address);
    if (!refused(address)) refused_.push_back(address);
}

bool CompanionPairing::refused(const std::string& address) const {
    return std::find(refused_.begin(), refused_.end(), address) != refused_.end();
}

bool CompanionSaves::take(core::MonotonicClock::time_point now) {
    // A refused call leaves the edit due. After a save at 0.0 s, edits at 0.3 s and 0.6 s are
    // written together by the first call from 1.0 s on; with no earlier save there is no wait.
    if (!due_ || (last_ && now - *last_ < kInterval)) return false;
    due_ = false;
    last_ = now;
    return true;
}

}  // namespace pelmora::app
