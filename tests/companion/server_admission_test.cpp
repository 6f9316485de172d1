// Who gets in when strangers on the network hold connections: idle sockets, slow headers and
// unpaired WebSockets take only their own address's share, the rider's phone (a paired
// address or the link token) always gets in, and the rider is asked about three addresses
// at most. The times printed are the figures of the lock-out floods.
#include "companion/server.hpp"

#include "support/companion/raw_socket.hpp"
#include "support/companion/served_server.hpp"
#include "support/eventually.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::companion {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::RawSocket;
using testing::ride_states_in;
using testing::serve_with;
using testing::WsClient;

constexpr const char* kToken = "5eed-link-token";
constexpr const char* kPairedAddress = "127.0.0.9";

CompanionServer::Options admission_options() {
    auto options = testing::test_options();
    options.pairing.required = true;
    options.pairing.addresses = {kPairedAddress};
    options.pairing.token = kToken;
    return options;
}

void publish_state(CompanionServer& server) {
    RideStatePayload s;
    s.screen = "riding";
    server.update_ride_state({server::RideState{s}});
}

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Connects and waits for the first ride state (only a paired client gets one); the time it
// took, or nothing when it did not come within 3 s.
std::optional<long long> time_to_ride_state(std::uint16_t port, const WsClient::From& from,
                                            std::unique_ptr<WsClient>& client) {
    const auto start = Clock::now();
    client = WsClient::connect_from(port, from);
    if (!client) return std::nullopt;
    while (ms_since(start) < 3000) {
        const auto text = client->receive(100ms);
        if (text && ride_states_in({*text}) == 1) return ms_since(start);
        if (client->ended()) return std::nullopt;
    }
    return std::nullopt;
}

// Fetches the page by hand; the time until the whole answer came, or nothing without a
// "200 OK" within 3 s.
std::optional<long long> time_to_page(std::uint16_t port, const char* from) {
    const auto start = Clock::now();
    RawSocket page(port, from);
    if (!page.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) return std::nullopt;
    std::string got;
    if (!page.read_until_closed(3s, got) || !got.starts_with("HTTP/1.1 200 OK"))
        return std::nullopt;
    return ms_since(start);
}

void expect_rider_gets_in(std::uint16_t port, const char* flood) {
    std::unique_ptr<WsClient> by_token;
    std::unique_ptr<WsClient> paired;
    const auto token_ms = time_to_ride_state(
        port, {.address = "127.0.0.8", .target = std::string("/?pair=") + kToken}, by_token);
    const auto paired_ms = time_to_ride_state(port, {.address = kPairedAddress}, paired);
    const auto page_ms = time_to_page(port, "127.0.0.8");
    std::printf("%s: token client %lld ms, paired client %lld ms, page %lld ms\n", flood,
                token_ms.value_or(-1), paired_ms.value_or(-1), page_ms.value_or(-1));
    ASSERT_TRUE(token_ms && paired_ms && page_ms);
    EXPECT_LT(*token_ms, 1000);
    EXPECT_LT(*paired_ms, 1000);
    EXPECT_LT(*page_ms, 1000);
}

TEST(CompanionServerAdmission, IdleSocketsFromOneAddressLockNobodyOut) {
    auto s = serve_with(admission_options());
    publish_state(*s.server);
    std::vector<std::unique_ptr<RawSocket>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<RawSocket>(s.port, "127.0.0.2"));
    // Held connections are counted once the server has accepted them.
    std::this_thread::sleep_for(200ms);
    expect_rider_gets_in(s.port, "4 idle sockets");
}

TEST(CompanionServerAdmission, UnpairedWebSocketsFromFourAddressesLockNobodyOut) {
    auto s = serve_with(admission_options());
    publish_state(*s.server);
    std::vector<std::unique_ptr<WsClient>> strangers;
    std::size_t handshakes = 0;
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        for (int i = 0; i < 4; ++i) {
            if (auto c = WsClient::connect_from(s.port, {.address = from})) {
                ++handshakes;
                strangers.push_back(std::move(c));
            }
        }
    }
    std::size_t held = 0;
    for (auto& c : strangers) {
        (void)c->receive_for(100ms);
        held += !c->ended();
    }
    std::printf("16 unpaired WebSockets: %zu handshakes, %zu still held\n", handshakes, held);
    // Two per address, three addresses waiting for the rider.
    EXPECT_LE(held, 6u);
    expect_rider_gets_in(s.port, "16 unpaired WebSockets");
}

TEST(CompanionServerAdmission, SlowHeadersFromOneAddressDoNotDelayAnothersPage) {
    auto s = serve_with(admission_options());
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<RawSocket>(s.port, "127.0.0.2"));
        ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    std::this_thread::sleep_for(200ms);
    const auto page_ms = time_to_page(s.port, "127.0.0.3");
    std::printf("4 slow headers: another address's page %lld ms\n", page_ms.value_or(-1));
    ASSERT_TRUE(page_ms);
    EXPECT_LT(*page_ms, 1000);
}

TEST(CompanionServerAdmission, AConnectionThatSendsNothingOrNoWholeRequestIsClosed) {
    auto options = admission_options();
    options.limits.first_byte_time = 300ms;
    options.limits.upgrade_time = 1500ms;
    auto s = serve_with(options);
    struct Case {
        const char* name;
        std::string sends;
        std::chrono::milliseconds not_before;
        std::chrono::milliseconds by;
    };
    const std::vector<Case> cases = {
        {"nothing", "", 250ms, 1000ms},
        {"half a request", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", 1400ms, 2500ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket raw(s.port, "127.0.0.2");
        const auto start = Clock::now();
        if (!c.sends.empty()) {
            ASSERT_TRUE(raw.send(c.sends));
        }
        EXPECT_TRUE(raw.closed_by_server(c.by));
        EXPECT_GE(ms_since(start), c.not_before.count());
    }
}

TEST(CompanionServerAdmission, ANewConnectionFromABusyAddressReplacesItsOldestUpgrade) {
    auto s = serve_with(admission_options());
    RawSocket first(s.port, "127.0.0.2");
    std::this_thread::sleep_for(100ms);
    RawSocket second(s.port, "127.0.0.2");
    std::this_thread::sleep_for(100ms);
    const auto page_ms = time_to_page(s.port, "127.0.0.2");
    EXPECT_TRUE(page_ms);
    EXPECT_TRUE(first.closed_by_server(500ms));
    EXPECT_FALSE(second.closed_by_server(100ms));
}

TEST(CompanionServerAdmission, ThePairedAddressGetsInWhenTheServerIsFull) {
    auto options = admission_options();
    options.limits.connections = 4;
    auto s = serve_with(options);
    publish_state(*s.server);
    // The newest stranger of the address holding the most is closed last; a lone one first
    // after that.
    RawSocket lone(s.port, "127.0.0.2");
    std::this_thread::sleep_for(50ms);
    RawSocket busy_old(s.port, "127.0.0.3");
    std::this_thread::sleep_for(50ms);
    RawSocket busy_new(s.port, "127.0.0.3");
    std::this_thread::sleep_for(50ms);
    auto allowed = WsClient::connect_from(s.port, {.address = kPairedAddress});
    ASSERT_TRUE(allowed);
    std::this_thread::sleep_for(100ms);
    // Full now: the paired address makes room from the address holding the most.
    std::unique_ptr<WsClient> second;
    EXPECT_TRUE(time_to_ride_state(s.port, {.address = kPairedAddress}, second));
    EXPECT_TRUE(busy_old.closed_by_server(500ms));
    EXPECT_FALSE(busy_new.closed_by_server(50ms));
    EXPECT_FALSE(lone.closed_by_server(50ms));
    // A stranger gets no room from paired clients.
    RawSocket refused(s.port, "127.0.0.4");
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(allowed->ended());
}

TEST(CompanionServerAdmission, PromptsComeOldestFirstAndAFourthAddressWaitsForAnAnswer) {
    auto s = serve_with(admission_options());
    std::vector<std::unique_ptr<WsClient>> waiting;
    const std::vector<std::string> first_three = {"127.0.0.4", "127.0.0.2", "127.0.0.3"};
    for (const auto& from : first_three) {
        waiting.push_back(WsClient::connect_from(s.port, {.address = from}));
        ASSERT_TRUE(waiting.back());
        ASSERT_TRUE(waiting.back()->receive(1s)) << "hello";
    }
    std::vector<std::string> asked;
    ASSERT_TRUE(eventually([&] {
        while (auto c = s.commands.try_recv()) asked.push_back(c->address);
        return asked.size() >= 3;
    }));
    EXPECT_EQ(asked, first_three);
    EXPECT_EQ(s.server->pairing_requests(), first_three);

    auto fourth = WsClient::connect_from(s.port, {.address = "127.0.0.5"});
    EXPECT_TRUE(!fourth || !fourth->receive(1s));
    EXPECT_TRUE(!fourth || fourth->ended());
    // Another connection from an address that waits is still let in.
    auto again = WsClient::connect_from(s.port, {.address = "127.0.0.2"});
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->receive(1s));

    s.server->deny("127.0.0.4");
    ASSERT_TRUE(eventually([&] { return s.server->pairing_requests().size() == 2; }));
    auto after_answer = WsClient::connect_from(s.port, {.address = "127.0.0.5"});
    ASSERT_TRUE(after_answer);
    EXPECT_TRUE(after_answer->receive(1s));
    EXPECT_TRUE(eventually([&] {
        return s.server->pairing_requests() ==
               std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.5"};
    }));
}

}  // namespace
}  // namespace pelmora::companion
