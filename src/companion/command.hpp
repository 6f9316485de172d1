// What a companion client asks of the application, delivered to the main thread over the
// command channel in arrival order. Plain values; any thread.
#pragma once

#include "companion/protocol.hpp"
#include "core/channel.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace pelmora::companion {

namespace command {
struct ImportHealthProfile {
    HealthProfile data;
    bool operator==(const ImportHealthProfile&) const = default;
};
struct Pause {
    bool operator==(const Pause&) const = default;
};
struct Resume {
    bool operator==(const Resume&) const = default;
};
struct Stop {
    bool operator==(const Stop&) const = default;
};
struct SkipInterval {
    bool operator==(const SkipInterval&) const = default;
};
// Not a message of the protocol: a connection from an address that is not paired waits for
// the rider's answer.
struct AskPairing {
    bool operator==(const AskPairing&) const = default;
};
}  // namespace command

using CompanionCommand = std::variant<command::ImportHealthProfile, command::Pause, command::Resume,
                                      command::Stop, command::SkipInterval, command::AskPairing>;

// A command with the connection it came from, so its reply goes back there.
struct ClientCommand {
    std::uint64_t client = 0;
    std::string address;
    CompanionCommand command;
};

using CommandSender = core::Sender<ClientCommand>;
using CommandReceiver = core::Receiver<ClientCommand>;

}  // namespace pelmora::companion
