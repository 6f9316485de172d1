// Pairing in the server: an unpaired client gets hello only and is asked about once per
// address; the rider's answer, the link token and the wait decide what happens next.
#include "companion/server.hpp"

#include "support/companion/served_server.hpp"
#include "support/eventually.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace pelmora::companion {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::ride_states_in;
using testing::serve_with;
using testing::WsClient;

// Turns pairing on with one address allowed beforehand and one link token. Tests that need a
// stranger connect from another address without that token.
CompanionServer::Options pairing_options() {
    auto options = testing::test_options();
    options.pairing.required = true;
    options.pairing.addresses = {"127.0.0.9"};
    options.pairing.token = "c0ffee-token";
    return options;
}

// Sets both a ride state and a snapshot, so a client that is let in gets more than hello. The
// tests rely on that to tell paired from unpaired by the number of texts.
void publish(CompanionServer& server) {
    RideStatePayload s;
    s.screen = "riding";
    server.update_ride_state({server::RideState{s}});
    server.update_sync({server::Sync{SyncPayload{"p1", {}, {}}}});
}

// Sleeps first, then takes what is queued without blocking. An empty result therefore means that
// nothing came within the wait, and a wait of 0 ms just clears out earlier commands.
std::vector<ClientCommand> drain(testing::Served& s, std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
    std::vector<ClientCommand> out;
    while (auto c = s.commands.try_recv()) out.push_back(std::move(*c));
    return out;
}

TEST(CompanionServerPairing, WhoIsLetInWithoutAsking) {
    struct Case {
        const char* name;
        WsClient::From from;
        bool paired;
    };
    // The last two cases guard the token comparison: one token differs only in its last letter,
    // the other is a true prefix. Neither may pass.
    const std::vector<Case> cases = {
        {"a new address", {.address = "127.0.0.2"}, false},
        {"an allowed address", {.address = "127.0.0.9"}, true},
        {"the link token", {.address = "127.0.0.2", .target = "/?pair=c0ffee-token"}, true},
        {"the token among others",
         {.address = "127.0.0.2", .target = "/?a=1&pair=c0ffee-token"},
         true},
        {"a wrong token", {.address = "127.0.0.2", .target = "/?pair=c0ffee-tokem"}, false},
        {"a token's start", {.address = "127.0.0.2", .target = "/?pair=c0ffee"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, because several cases share an address and a pending request
        // from one would disturb the next.
        auto s = serve_with(pairing_options());
        publish(*s.server);
        auto client = WsClient::connect_from(s.port, c.from);
        ASSERT_TRUE(client);
        // Sent without waiting to be let in. From a paired client it must arrive as Stop; from an
        // unpaired one it must vanish, leaving AskPairing as the only command.
        ASSERT_TRUE(client->send(R"({"type":"command","action":"stop"})"));
        const auto texts = client->receive_for(700ms);
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts.front().starts_with(R"({"type":"hello")"));
        const auto commands = drain(s, 100ms);
        if (c.paired) {
            EXPECT_TRUE(texts.size() > 1 && texts[1].starts_with(R"({"type":"sync")"));
            // At four a second, 700 ms holds at least two ticks.
            EXPECT_GE(ride_states_in(texts), 2u);
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].command, CompanionCommand(command::Stop{}));
            EXPECT_TRUE(s.server->pairing_requests().empty());
        } else {
            EXPECT_EQ(texts.size(), 1u) << "an unpaired client got more than hello";
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].command, CompanionCommand(command::AskPairing{}));
            EXPECT_EQ(commands[0].address, "127.0.0.2");
            EXPECT_EQ(s.server->pairing_requests(), std::vector<std::string>{"127.0.0.2"});
        }
    }
}

TEST(CompanionServerPairing, ANewLinkTokenPairsAndTheOldOneNoLonger) {
    auto s = serve_with(pairing_options());
    publish(*s.server);
    s.server->set_link_token("d15ea5e-token");
    // Connects from the same address each time. The second call must fail even though the first
    // got in from there, so a link token admits that connection and doesn't put its address on the
    // allowed list.
    const auto gets_more_than_hello = [&](const std::string& target) {
        auto client = WsClient::connect_from(s.port, {.address = "127.0.0.3", .target = target});
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a lambda returning
        // bool can't do. The null check below is therefore still needed.
        EXPECT_TRUE(client);
        return client && client->receive_for(600ms).size() > 1;
    };
    EXPECT_TRUE(gets_more_than_hello("/?pair=d15ea5e-token"));
    EXPECT_FALSE(gets_more_than_hello("/?pair=c0ffee-token"));
    s.server->set_link_token("");
    EXPECT_FALSE(gets_more_than_hello("/?pair="));
}

TEST(CompanionServerPairing, AllowLetsTheWaitingClientInAndLaterOnesWithoutAsking) {
    auto s = serve_with(pairing_options());
    publish(*s.server);
    auto phone = WsClient::connect_from(s.port, {.address = "127.0.0.2"});
    ASSERT_TRUE(phone);
    // Exactly one text, the hello, shows that the client is connected but still waiting when the
    // answer comes.
    ASSERT_EQ(phone->receive_for(300ms).size(), 1u);
    s.server->pair("127.0.0.2");
    const auto texts = phone->receive_for(700ms);
    ASSERT_FALSE(texts.empty());
    // The waiting connection carries on where it stopped: the snapshot comes next, with no second
    // hello.
    EXPECT_TRUE(texts.front().starts_with(R"({"type":"sync")"));
    EXPECT_GE(ride_states_in(texts), 2u);
    (void)drain(s, 0ms);
    // The drain just before threw away the question about the first connection, so anything found
    // after this one connects would be a new question.
    auto again = WsClient::connect_from(s.port, {.address = "127.0.0.2"});
    ASSERT_TRUE(again);
    EXPECT_GE(again->receive_for(300ms).size(), 2u);
    EXPECT_TRUE(drain(s, 100ms).empty()) << "an allowed address was asked about again";

    // A reply reaches the asker only; a broadcast reaches both.
    const auto commands = [&] {
        EXPECT_TRUE(again->send(R"({"type":"command","action":"skip_interval"})"));
        std::vector<ClientCommand> got;
        eventually([&] {
            for (auto& c : drain(s, 10ms)) got.push_back(std::move(c));
            return !got.empty();
        });
        return got;
    }();
    ASSERT_EQ(commands.size(), 1u);
    // Both clients share an address, so only the client id carried by the command can single out
    // the asker.
    s.server->send_to(commands[0].client, R"({"type":"status","message":"Skipped interval"})");
    s.server->broadcast(R"({"type":"status","message":"Ride paused"})");
    const auto to_again = again->receive_for(500ms);
    // A short wait is enough, as the phone's texts had the 500 ms spent on the other client to
    // arrive.
    const auto to_phone = phone->receive_for(10ms);
    // Searches all texts, because ride states keep arriving between the replies.
    const auto has = [](const std::deque<std::string>& texts, std::string_view what) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(has(to_again, "Skipped interval"));
    EXPECT_FALSE(has(to_phone, "Skipped interval"));
    EXPECT_TRUE(has(to_again, "Ride paused"));
    EXPECT_TRUE(has(to_phone, "Ride paused"));

    // Forgetting an address also ends its open connections: the one let in while waiting and the
    // one that came later.
    s.server->forget("127.0.0.2");
    (void)phone->receive_for(500ms);
    (void)again->receive_for(100ms);
    EXPECT_TRUE(phone->ended());
    EXPECT_TRUE(again->ended());
}

TEST(CompanionServerPairing, DeniedOrUnansweredClientsAreClosed) {
    auto options = pairing_options();
    // Long enough for both clients to be still waiting at the denial, about 100 ms in, and for the
    // ignored one to be open at the check about 300 ms in. The further second then takes it past
    // the 400 ms.
    options.pairing.wait = 400ms;
    auto s = serve_with(options);
    auto denied = WsClient::connect_from(s.port, {.address = "127.0.0.2"});
    auto ignored = WsClient::connect_from(s.port, {.address = "127.0.0.3"});
    ASSERT_TRUE(denied && ignored);
    (void)denied->receive_for(100ms);
    s.server->deny("127.0.0.2");
    (void)denied->receive_for(200ms);
    EXPECT_TRUE(denied->ended());
    EXPECT_FALSE(ignored->ended());
    (void)ignored->receive_for(1s);
    EXPECT_TRUE(ignored->ended());
    // Both ways out, denial and running out of time, must also take the address off the list of
    // open requests.
    EXPECT_TRUE(eventually([&] { return s.server->pairing_requests().empty(); }));
}

}  // namespace
}  // namespace pelmora::companion
