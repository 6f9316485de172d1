/*
 * Runs a real server on a local port and checks what clients receive, what commands come out and
 * what is logged. A client gets hello, then the stored snapshot if there is one, then the ride
 * state on every tick; broadcasts and cues arrive in between. Commands go the other way, through a
 * queue the tests poll, since the server works on its own while the test runs. Most tests publish
 * no ride state, so no tick slips in between the texts they expect in a fixed order.
 */
#include "companion/server.hpp"

#include "support/companion/served_server.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace pelmora::companion {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::serve;
using testing::WsClient;

// Compared as a whole text, so the order of the fields is fixed as well as their values.
constexpr const char* kHello =
    R"({"type":"hello","version":1,"host_name":"test-host","app_version":"0.1.3"})";

ServerMessage status(std::string text) {
    return {server::Status{std::move(text)}};
}

// Has to fill the payload just as ride_state_on_screen() does: that one makes the message given to
// the server, this one the text expected back.
std::string ride_state_text(std::string screen) {
    RideStatePayload s;
    s.screen = std::move(screen);
    s.active_profile_name = "Rider 1";
    return *ServerMessage{server::RideState{s}}.to_json();
}

ServerMessage ride_state_on_screen(std::string screen) {
    RideStatePayload s;
    s.screen = std::move(screen);
    s.active_profile_name = "Rider 1";
    return {server::RideState{s}};
}

// The active profile is the only part that varies, so "p1" and "p2" tell an old snapshot from a
// new one.
ServerMessage sync_message(std::string active) {
    return {server::Sync{SyncPayload{std::move(active), {}, {}}}};
}

TEST(CompanionServer, NewClientGetsHelloThenSnapshotThenRideStateFourTimesASecond) {
    auto s = serve();
    ASSERT_NE(s.port, 0);
    // Both are set before the client connects, so they have to reach it from what the server
    // stored.
    s.server->update_sync(sync_message("p1"));
    s.server->update_ride_state(ride_state_on_screen("welcome"));

    auto client = WsClient::connect(s.port);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->receive(), kHello);
    EXPECT_EQ(client->receive(), *sync_message("p1").to_json());
    const auto texts = client->receive_for(2100ms);
    // Eight or nine ticks fall into 2.1 s, whatever the phase of the loop.
    EXPECT_GE(texts.size(), 8u);
    EXPECT_LE(texts.size(), 9u);
    // Comparing every text also shows that neither hello nor the snapshot is repeated among the
    // ticks.
    for (const auto& t : texts) EXPECT_EQ(t, ride_state_text("welcome"));
}

TEST(CompanionServer, RequestSyncIsAnsweredBehindWhatIsQueued) {
    auto s = serve();
    s.server->update_sync(sync_message("p1"));
    auto client = WsClient::connect(s.port);
    ASSERT_TRUE(client);
    ASSERT_EQ(client->receive(), kHello);
    ASSERT_EQ(client->receive(), *sync_message("p1").to_json());

    // Replaces the stored snapshot without sending it: the next text the client gets is status 1,
    // and "p2" comes only as the answer to the request.
    s.server->update_sync(sync_message("p2"));
    // Queued before the request is sent, so an answer that overtook them would show up as a
    // mismatch among the 30 statuses.
    for (int i = 1; i <= 30; ++i) s.server->broadcast(*status(std::to_string(i)).to_json());
    ASSERT_TRUE(client->send(R"({"type":"request_sync"})"));
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(client->receive(), *status(std::to_string(i)).to_json());
    EXPECT_EQ(client->receive(), *sync_message("p2").to_json());
}

TEST(CompanionServer, WithoutASnapshotRequestSyncGetsNoAnswer) {
    auto s = serve();
    auto client = WsClient::connect(s.port);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->receive(), kHello);
    ASSERT_TRUE(client->send(R"({"type":"request_sync"})"));
    EXPECT_EQ(client->receive(600ms), std::nullopt);
    // No text within the wait could also mean a closed connection; this rules that out.
    EXPECT_FALSE(client->ended());
}

TEST(CompanionServer, CommandsArriveInOrderAndJunkIsDropped) {
    auto s = serve();
    auto client = WsClient::connect(s.port);
    ASSERT_TRUE(client);
    ASSERT_EQ(client->receive(), kHello);
    // Two of these six must be dropped: the text that isn't JSON and "Pause", as action names are
    // case-sensitive. The resume command has its keys in reverse order and must still be
    // understood.
    for (const char* text :
         {R"({"type":"command","action":"pause"})", "not json",
          R"({"type":"command","action":"Pause"})", R"({"action":"resume","type":"command"})",
          R"({"type":"import_health_profile","data":{"weight_kg":72}})",
          R"({"type":"command","action":"stop"})"}) {
        ASSERT_TRUE(client->send(text));
    }
    // A valid command, but in a binary frame: only text frames count, so it is dropped as well.
    ASSERT_TRUE(client->send_binary(R"({"type":"command","action":"pause"})"));
    // Sent last so that its arrival shows everything before it has been dealt with. Of eight
    // messages three are dropped, which leaves the five expected.
    ASSERT_TRUE(client->send(R"({"type":"command","action":"skip_interval"})"));

    std::vector<CompanionCommand> got;
    eventually([&] {
        while (auto c = s.commands.try_recv()) got.push_back(c->command);
        return got.size() >= 5;
    });
    const std::vector<CompanionCommand> expected = {
        command::Pause{}, command::Resume{},
        command::ImportHealthProfile{HealthProfile{.weight_kg = 72.0f}}, command::Stop{},
        command::SkipInterval{}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(client->ended());
}

TEST(CompanionServer, ANewCoachCueReachesEveryClientTwice) {
    auto s = serve();
    auto client = WsClient::connect(s.port);
    ASSERT_TRUE(client);
    ASSERT_EQ(client->receive(), kHello);
    const ServerMessage cue{server::CoachCue{"Push harder", "encourage"}};
    s.server->push_coach_cue(cue);
    const auto texts = client->receive_for(700ms);
    // Exactly two: the cue is repeated once within 700 ms and then stops. Nothing else was
    // published that could add to the count.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], *cue.to_json());
    EXPECT_EQ(texts[1], *cue.to_json());
}

TEST(CompanionServer, ClosedAndBrokenClientsLeaveTheRegistry) {
    auto s = serve();
    auto polite = WsClient::connect(s.port);
    auto rude = WsClient::connect(s.port);
    ASSERT_TRUE(polite && rude);
    // Both must be registered before either leaves, or the later counts of 1 and 0 could be met
    // too early.
    ASSERT_TRUE(eventually([&] { return s.server->client_count() == 2; }));
    testing::LogCapture log;
    // Connection lines about one address are logged at most once a second.
    std::this_thread::sleep_for(1100ms);
    // The clients leave one at a time, so a count that stays too high shows whether the close
    // frame or the lost socket went unnoticed.
    polite->close();
    ASSERT_TRUE(eventually([&] { return s.server->client_count() == 1; }));
    rude.reset();  // the socket goes away without a close frame
    ASSERT_TRUE(eventually([&] { return s.server->client_count() == 0; }));
    EXPECT_TRUE(log.contains("Companion client disconnected: 127.0.0.1:"));
    s.server->broadcast("{}");  // nobody left to reach
}

TEST(CompanionServer, ASecondServerOnTheSamePortLogsTheBindErrorAndTheFirstKeepsServing) {
    auto first = serve();
    testing::LogCapture log;
    auto second = serve(first.port, 5);
    // Port 0 stands for a server that isn't listening; the object still exists and takes updates.
    EXPECT_EQ(second.port, 0);
    EXPECT_TRUE(eventually([&] {
        return log.has(logging::Level::error, "pelmora::companion::server",
                       "Companion server failed to bind port " + std::to_string(first.port) +
                           ": Address already in use");
    }));
    second.server->update_ride_state(
        ride_state_on_screen("welcome"));  // harmless without a listener
    // Connecting after the failed bind shows that the first server's listener came through it.
    auto client = WsClient::connect(first.port);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->receive(), kHello);
}

}  // namespace
}  // namespace pelmora::companion
