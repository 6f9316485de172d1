// What a companion client asks of the application, delivered to the main thread over the
// command channel in arrival order. Plain values; any thread.
#pragma once

#include "companion/protocol.hpp"
#include "core/channel.hpp"

#include <variant>

namespace pelmora::companion {

namespace command {
struct ImportHealthProfile {
    HealthProfilePayload data;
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
}  // namespace command

using CompanionCommand = std::variant<command::ImportHealthProfile, command::Pause, command::Resume,
                                      command::Stop, command::SkipInterval>;

using CommandSender = core::Sender<CompanionCommand>;
using CommandReceiver = core::Receiver<CompanionCommand>;

}  // namespace pelmora::companion
