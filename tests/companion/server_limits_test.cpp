// The server on a shared network: connection caps, the upgrade's time limit, the command
// rate, accept errors and held sockets against a desktop's descriptor limit.
#include "companion/server.hpp"

#include "support/companion/descriptor_pressure.hpp"
#include "support/companion/raw_socket.hpp"
#include "support/companion/served_server.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <thread>
#include <vector>

namespace pelmora::companion {
namespace {

using namespace std::chrono_literals;
using testing::companion_server_cpu;
using testing::eventually;
using testing::RawSocket;
using testing::ride_states_in;
using testing::serve_with;
using testing::SoftFdLimit;
using testing::test_options;
using testing::WsClient;

// Gives the server a ride state to repeat. Tests that count ride states call it before a client
// connects, because clients of a server without one have nothing to count.
void publish_ride_state(CompanionServer& server) {
    RideStatePayload s;
    s.screen = "riding";
    server.update_ride_state({server::RideState{s}});
}

// Each case fills one cap exactly, then checks three things: the next connection is closed, those
// already held stay open, and the refused address gets in once the held ones are gone.
TEST(CompanionServerLimits, ExtraConnectionsAreClosedAtOnce) {
    struct Case {
        const char* name;
        // Assigned over the whole limits struct of test_options(), so a limit the case doesn't
        // name takes the struct's own default, not the value test_options() gave it.
        CompanionServer::Options::Limits limits;
        // Held first (address, whether it upgrades), then the one that must be refused.
        std::vector<std::pair<const char*, bool>> held;
        const char* extra;
    };
    // In the first case one upgraded and one silent connection make up the two allowed, so both
    // kinds count towards the cap. In the second, each connection has its own address, so only the
    // total of three can be what refuses the fourth.
    const std::vector<Case> cases = {
        {"per address",
         {.per_address = 2},
         {{"127.0.0.2", true}, {"127.0.0.2", false}},
         "127.0.0.2"},
        {"in all, none of them strangers",
         {.connections = 3},
         {{"127.0.0.2", true}, {"127.0.0.3", true}, {"127.0.0.4", true}},
         "127.0.0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = test_options();
        options.limits = c.limits;
        auto s = serve_with(options);
        std::vector<std::unique_ptr<WsClient>> clients;
        std::vector<std::unique_ptr<RawSocket>> raws;
        // The raw sockets connect and send nothing, which leaves them in the state before the
        // upgrade for the rest of the case.
        for (const auto& [from, upgrade] : c.held) {
            if (upgrade) {
                clients.push_back(WsClient::connect_from(s.port, {.address = from}));
                ASSERT_TRUE(clients.back());
            } else {
                raws.push_back(std::make_unique<RawSocket>(s.port, from));
            }
        }
        // Held connections are counted once the server has accepted them.
        std::this_thread::sleep_for(200ms);
        // The kernel completes the TCP handshake before the server accepts, so a refusal shows up
        // as a close soon after connecting, not as a failed connect.
        RawSocket extra(s.port, c.extra);
        EXPECT_TRUE(extra.closed_by_server(1s));
        for (const auto& raw : raws) EXPECT_FALSE(raw->closed_by_server(50ms));
        for (const auto& client : clients) EXPECT_FALSE(client->ended());
        // Room again once one goes.
        clients.clear();
        // Both vectors have to be emptied: a held connection of either kind would still take up a
        // place. The pause after it lets the server notice the closed sockets.
        raws.clear();
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(WsClient::connect_from(s.port, {.address = c.extra}));
    }
}

// Covers two ways to hold a connection short of the upgrade: sending nothing, and sending a
// request that never ends.
TEST(CompanionServerLimits, AnUpgradeThatTakesTooLongIsClosed) {
    auto options = test_options();
    options.limits.upgrade_time = 300ms;
    auto s = serve_with(options);
    RawSocket silent(s.port, "127.0.0.2");
    RawSocket halfway(s.port, "127.0.0.2");
    // The blank line that ends an HTTP header block is left out, so the request stays incomplete.
    // Having sent some bytes must not exempt a client from the time limit.
    ASSERT_TRUE(halfway.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(silent.closed_by_server(3s));
    EXPECT_TRUE(halfway.closed_by_server(3s));
    // Shows that the time limit closed the later of the two, not an immediate refusal. The bound
    // is 250 ms, not 300 ms, because both sockets were connected before the clock was read.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
}

TEST(CompanionServerLimits, MoreThanTenCommandsInASecondCloseThatClientOnly) {
    auto s = serve_with(test_options());
    auto flooder = WsClient::connect(s.port);
    auto steady = WsClient::connect_from(s.port, {.address = "127.0.0.2"});
    ASSERT_TRUE(flooder && steady);
    // Ten a second, for two seconds, is within the limit.
    for (int second = 0; second < 2; ++second) {
        // Each burst is as large as the limit permits. The 1050 ms pause after it puts the two
        // bursts more than a second apart, so they can't add up to 20 in one second.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(steady->send(R"({"type":"command","action":"skip_interval"})"));
        std::this_thread::sleep_for(1050ms);
    }
    // Send results are ignored because the server may close the connection partway through the
    // 200, after which sends can fail.
    for (int i = 0; i < 200; ++i) (void)flooder->send(R"({"type":"command","action":"pause"})");
    (void)flooder->receive_for(1s);
    EXPECT_TRUE(flooder->ended());
    EXPECT_FALSE(steady->ended());
    std::size_t from_flooder = 0;
    std::size_t from_steady = 0;
    // The two clients send different commands, so the type alone tells the sender: pause is the
    // flooder's, skip_interval the steady client's. The counters live outside the lambda and add
    // up over repeated polls.
    eventually([&] {
        while (auto c = s.commands.try_recv()) {
            (std::holds_alternative<command::Pause>(c->command) ? from_flooder : from_steady)++;
        }
        return from_steady >= 20;
    });
    EXPECT_EQ(from_steady, 20u);
    // An upper bound only: how many of the flooder's commands get through before the close is left
    // open, as long as it is no more than ten.
    EXPECT_LE(from_flooder, 10u);
}

TEST(CompanionServerLimits, AFloodOfCommandsDoesNotSlowTheOthersRideStates) {
    auto s = serve_with(test_options());
    publish_ride_state(*s.server);
    auto flooder = WsClient::connect(s.port);
    auto phone = WsClient::connect_from(s.port, {.address = "127.0.0.2"});
    ASSERT_TRUE(flooder && phone);
    (void)phone->receive_for(300ms);
    for (int i = 0; i < 200; ++i)
        (void)flooder->send(R"({"type":"command","action":"skip_interval"})");
    const auto states = ride_states_in(phone->receive_for(3s));
    std::printf("skip flood: the other client got %zu ride states in 3 s\n", states);
    // One state every 250 ms makes 12 in 3 s; one more or less depends on where the window falls
    // between ticks. The upper bound also catches extra states set off by the flood of commands.
    EXPECT_GE(states, 11u);
    EXPECT_LE(states, 13u);
    EXPECT_FALSE(phone->ended());
}

// A client may send its first frames without waiting for the upgrade's answer. Bytes read along
// with the request must then go on to the WebSocket side, not be dropped with the HTTP buffer.
TEST(CompanionServerLimits, AFrameInThePacketOfTheUpgradeIsTheFirstMessage) {
    auto s = serve_with(test_options());
    RawSocket raw(s.port, "127.0.0.1");
    const std::string text = R"({"type":"command","action":"stop"})";
    // A final text frame, then the mask bit with the length. The text has 34 bytes, giving 0x80 |
    // 34 = 0xA2; this short form only works for payloads under 126 bytes.
    std::string frame = {static_cast<char>(0x81), static_cast<char>(0x80 | text.size())};
    const std::array<char, 4> mask = {0x11, 0x22, 0x33, 0x44};
    frame.append(mask.begin(), mask.end());
    // WebSocket clients must mask their payload, each byte XORed with key byte i % 4. The first
    // byte, '{' (0x7B), goes out as 0x7B ^ 0x11 = 0x6A.
    for (std::size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    const std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    // One send keeps request and frames together. The frame is there twice so that the second must
    // also be found behind the first.
    ASSERT_TRUE(raw.send(request + frame + frame));
    std::vector<CompanionCommand> got;
    eventually([&] {
        while (auto c = s.commands.try_recv()) got.push_back(c->command);
        return got.size() >= 2;
    });
    EXPECT_EQ(got, (std::vector<CompanionCommand>{command::Stop{}, command::Stop{}}));
}

TEST(CompanionServerLimits, AcceptErrorsWaitAndAreLoggedOncePerKind) {
    auto s = serve_with(test_options());
    testing::LogCapture log;
    // Created before the descriptors run out, since socket() needs a free one; the connect()
    // further down does not.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    std::vector<int> fillers;
    {
        // Every descriptor number below the limit is taken: the server's accept fails.
        SoftFdLimit limit(static_cast<rlim_t>(client + 64));
        // open() takes the lowest free number, so the loop also fills gaps below the client's
        // socket and ends when open() fails.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(s.port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        // Succeeds although the server can't accept: the kernel completes the handshake and queues
        // the connection. While it stays queued the listener remains ready, so a loop that retried
        // without a pause would use close to 3000 ms of CPU in the 3 s.
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
        const auto cpu_before = companion_server_cpu();
        std::this_thread::sleep_for(3s);
        const auto cpu = companion_server_cpu() - cpu_before;
        for (int fd : fillers) ::close(fd);
        std::printf("accept errors: server CPU %lld ms in 3 s\n",
                    static_cast<long long>(cpu.count()));
        EXPECT_LT(cpu, 300ms) << "more than 10 % of a core";
    }
    // With a 2 s wait between tries, accept fails at least twice within the 3 s, so a server that
    // logged every failure would give more than one line.
    std::size_t errors = 0;
    for (const auto& line : log.lines())
        errors += line.message == "Companion accept error: Too many open files";
    EXPECT_EQ(errors, 1u);
    // Once descriptors are free again, connections are taken (within the 2 s wait).
    auto phone = WsClient::connect_from(s.port, {.address = "127.0.0.3"});
    EXPECT_TRUE(phone);
    ::close(client);
}

// 1100 sockets that never upgrade, held by another process, against a server whose process
// may open 1024 descriptors: the server stays cheap and quiet, keeps serving the phone, and
// the process can still write files.
TEST(CompanionServerLimits, ElevenHundredHeldSocketsCannotTakeTheDescriptors) {
    // Set before the server starts and, being declared first, destroyed after it, so the server
    // runs under this limit for its whole life.
    SoftFdLimit limit(1024);
    auto s = serve_with(test_options());
    publish_ride_state(*s.server);
    testing::LogCapture log;
    // The rider's phone was there first; new connections wait while the upgrade slots are
    // held (10 s each at most).
    auto phone = WsClient::connect(s.port);
    ASSERT_TRUE(phone);
    (void)phone->receive_for(300ms);
    // Both baselines are taken after the phone has connected, so its own connection lines and
    // upgrade cost aren't charged to the held sockets.
    const auto log_before = log.lines().size();
    const auto cpu_before = companion_server_cpu();
    std::size_t states = 0;
    {
        // The inner block keeps the sockets held while ride states are counted and the file is
        // opened; moving the file check out of it would test nothing.
        const testing::HeldSockets held(s.port, 1100);
        ASSERT_TRUE(held.held());
        states = ride_states_in(phone->receive_for(4s));
        const testing::TempDir dir;
        std::FILE* written = std::fopen((dir / "ride.fit").c_str(), "we");
        ASSERT_NE(written, nullptr) << "no descriptor left for a ride file";
        EXPECT_GE(std::fputs("ride", written), 0);
        std::fclose(written);
    }
    const auto cpu = companion_server_cpu() - cpu_before;
    const auto lines = log.lines().size() - log_before;
    std::printf("held sockets: server CPU %lld ms in 4 s, %zu log lines, %zu ride states\n",
                static_cast<long long>(cpu.count()), lines, states);
    // Four a second for 4 s makes 16, so up to two may be lost or late.
    EXPECT_GE(states, 14u);
    // A tenth of a core in an optimised build. Under AddressSanitizer every allocation of the
    // refused connections costs many times more, so only a runaway is caught: half a core.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(cpu, 2000ms) << "more than half a core";
#else
    EXPECT_LT(cpu, 400ms) << "more than 10 % of a core";
#endif
    // Far fewer lines than the 1100 sockets, so refusals can't be logged one by one.
    EXPECT_LT(lines, 100u);
}

}  // namespace
}  // namespace pelmora::companion
