/*
 * Runs the bridge between the app and the companion server over a real WebSocket connection. Cues
 * go outward: the app offers one every frame, and the bridge passes on those with a new text.
 * Commands come inward: the server receives them, and the app takes them out in limited portions.
 */
#include "companion/bridge.hpp"

#include "support/companion/served_server.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace pelmora::companion {
namespace {

using namespace std::chrono_literals;

// The expected text comes from the same serializer the server messages have, so the tests compare
// content and do not fix the JSON layout.
std::string cue_text(const std::string& message, const std::string& tone) {
    return *ServerMessage{server::CoachCue{message, tone}}.to_json();
}

TEST(CompanionBridge, ACueTextReachesTheServerOnceInARow) {
    auto bridge = CompanionBridge::spawn(testing::test_options());
    // The port reads 0 until the server listens; this waits at most 500 * 10 ms = 5 s.
    for (int i = 0; i < 500 && bridge->server().listening_port() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    auto client = testing::WsClient::connect(bridge->server().listening_port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->receive());  // hello

    using Cue = std::optional<std::pair<std::string, std::string>>;
    const Cue push{{"Push harder", "encourage"}};
    // Three equal frames count as one cue. Neither the empty frames after them nor a changed tone
    // makes the same words new, so the client gets the first cue with its first tone.
    for (int frame = 0; frame < 3; ++frame) bridge->maybe_broadcast_coach(push);
    for (int frame = 0; frame < 5; ++frame) bridge->maybe_broadcast_coach(std::nullopt);
    bridge->maybe_broadcast_coach(push);
    bridge->maybe_broadcast_coach(Cue{{"Push harder", "ease"}});
    // The server sends a new cue at once and once more from its broadcast loop.
    auto texts = client->receive_for(700ms);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], cue_text("Push harder", "encourage"));
    EXPECT_EQ(texts[1], cue_text("Push harder", "encourage"));

    bridge->maybe_broadcast_coach(Cue{{"Ease off", "ease"}});
    texts = client->receive_for(700ms);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], cue_text("Ease off", "ease"));
}

TEST(CompanionBridge, CommandsAreDrainedInArrivalOrderAtMostSoManyAtATime) {
    auto bridge = CompanionBridge::spawn(testing::test_options());
    for (int i = 0; i < 500 && bridge->server().listening_port() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    // With no command waiting a drain gives an empty list.
    EXPECT_TRUE(bridge->drain_commands(20).empty());
    auto client = testing::WsClient::connect(bridge->server().listening_port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(R"({"type":"command","action":"stop"})"));
    ASSERT_TRUE(client->send(R"({"type":"command","action":"pause"})"));
    ASSERT_TRUE(client->send(R"({"type":"command","action":"resume"})"));
    // One per drain here: what is past the limit waits for the next drain, in order.
    std::vector<CompanionCommand> got;
    for (int i = 0; i < 500 && got.size() < 3; ++i) {
        const auto drained = bridge->drain_commands(1);
        EXPECT_LE(drained.size(), 1u);
        for (auto& c : drained) got.push_back(c.command);
        // Commands arrive from the network in their own time, so an empty drain is no failure yet;
        // the loop pauses and tries again.
        if (drained.empty()) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(
        got, (std::vector<CompanionCommand>{command::Stop{}, command::Pause{}, command::Resume{}}));
}

}  // namespace
}  // namespace pelmora::companion
