// The server under misuse: it stays up, keeps its memory bounded and keeps serving the others.
#include "companion/server.hpp"

#include "support/companion/served_server.hpp"
#include "support/eventually.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <thread>

namespace pelmora::companion {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::ride_states_in;
using testing::serve;
using testing::WsClient;

ServerMessage ride_state_for_rider(std::string name) {
    RideStatePayload s;
    s.screen = "riding";
    s.active_profile_name = std::move(name);
    return {server::RideState{s}};
}

TEST(CompanionServerAbuse, FiveHundredConnectionsComeAndGo) {
    auto s = serve();
    // Even cycles close the WebSocket properly and odd ones only destroy the client, so the server
    // has to notice both kinds of departure.
    for (int i = 0; i < 500; ++i) {
        auto c = WsClient::connect(s.port);
        ASSERT_TRUE(c) << "cycle " << i;
        if (i % 2 == 0) c->close();  // the others just drop the socket
    }
    // The server learns of a departure some time after the client has gone, so the count is
    // awaited and not read once.
    EXPECT_TRUE(eventually([&] { return s.server->client_count() == 0; }));
    auto last = WsClient::connect(s.port);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->receive().has_value());
}

TEST(CompanionServerAbuse, OversizedMessageEndsThatConnectionOnly) {
    auto s = serve();
    auto other = WsClient::connect(s.port);
    auto big = WsClient::connect(s.port);
    ASSERT_TRUE(other && big);
    // Takes the first message off the connection, so that the silence checked below is about the
    // answer to the blank text.
    ASSERT_TRUE(big->receive());
    // Just under the limit is read (and dropped as not a message); 1 MiB is refused.
    EXPECT_TRUE(big->send(std::string(60 * 1024, ' ')));
    // nullopt alone could mean silence or a closed connection; the ended() check after it tells
    // the two apart.
    EXPECT_EQ(big->receive(300ms), std::nullopt);
    EXPECT_FALSE(big->ended());
    // The result is ignored because the server may close the connection while the megabyte is
    // still being written.
    big->send(std::string(1 << 20, 'x'));
    (void)big->receive(2s);
    EXPECT_TRUE(big->ended());
    EXPECT_TRUE(eventually([&] { return s.server->client_count() == 1; }));
    // A command from the other client must still come through, which shows more than its
    // connection being counted.
    ASSERT_TRUE(other->send(R"({"type":"command","action":"stop"})"));
    EXPECT_TRUE(eventually([&] { return s.commands.try_recv().has_value(); }));
}

TEST(CompanionServerAbuse, BrowserOriginsOnlyFromThisHostByALocalName) {
    auto s = serve();
    const std::string self = "http://127.0.0.1:" + std::to_string(s.port);
    struct Case {
        std::map<std::string, std::string> headers;
        bool accepted;
    };
    // A client that is not a browser normally sends no Origin, so the empty set of headers must be
    // accepted. The opaque origin "null" is refused like a foreign host.
    const std::vector<Case> cases = {
        {{}, true},
        {{{"Origin", self}}, true},
        {{{"Origin", "http://evil.example"}}, false},
        {{{"Origin", "null"}}, false},
        // The page's host must be the one the request went to.
        {{{"Origin", "http://192.168.1.20"}}, false},
    };
    for (const auto& c : cases) {
        std::string error;
        auto client = WsClient::connect(s.port, c.headers, &error);
        EXPECT_EQ(client != nullptr, c.accepted) << error;
    }
}

TEST(CompanionServerAbuse, AClientThatNeverReadsIsCutOffAndTheOthersKeepTheirRate) {
    auto s = serve();
    // A large state fills the socket buffers of a client that does not read within seconds.
    s.server->update_ride_state(ride_state_for_rider(std::string(1 << 20, 'r')));
    auto stalled = WsClient::connect(s.port);
    auto reader = WsClient::connect(s.port);
    ASSERT_TRUE(stalled && reader);
    // Both clients must be counted before the clock starts; otherwise a count of 1 in the loop
    // could mean that one had not joined yet.
    ASSERT_TRUE(eventually([&] { return s.server->client_count() == 2; }));

    std::size_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    bool cut_off = false;
    // The reader keeps draining in one-second slices while the other client never reads. The 25 s
    // limit ends the loop if no cut-off comes, and the cut_off check then fails.
    while (std::chrono::steady_clock::now() - start < 25s) {
        received += ride_states_in(reader->receive_for(1s));
        if (s.server->client_count() == 1) {
            cut_off = true;
            break;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(cut_off) << "the stalled client was never disconnected";
    // About ten seconds of broadcasts are kept for it, not much more.
    EXPECT_GE(seconds, 9.0);
    // The upper bound leaves room for slow machines and for what the socket buffers take in before
    // the server's own backlog grows.
    EXPECT_LE(seconds, 20.0);
    // The reader must get four states a second, give or take three in total: a cut-off after 10 s
    // allows 37 to 43.
    EXPECT_GE(static_cast<double>(received), 4.0 * seconds - 3.0);
    EXPECT_LE(static_cast<double>(received), 4.0 * seconds + 3.0);
}

TEST(CompanionServerAbuse, PlainHttpAndGarbageDoNotUpsetTheServer) {
    auto s = serve();
    namespace net = boost::asio;
    net::io_context ioc;
    // The requests are a plain page fetch, bytes that are not HTTP, and a header of 64 KiB that
    // never ends.
    for (const std::string& request :
         {std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
          std::string("\x16\x03\x01garbage\r\n\r\n"),
          std::string("GET / HTTP/1.1\r\nHost: x\r\nX: ") + std::string(64 * 1024, 'a')}) {
        net::ip::tcp::socket socket(ioc);
        socket.connect({net::ip::make_address("127.0.0.1"), s.port});
        boost::system::error_code ec;
        // Errors go into ec because the server may refuse and close before everything is written;
        // without it the call would throw and end the test.
        net::write(socket, net::buffer(request), ec);
        char buf[512];
        (void)socket.read_some(net::buffer(buf), ec);  // a refusal or the end
    }
    auto client = WsClient::connect(s.port);
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->receive().has_value());
}

}  // namespace
}  // namespace pelmora::companion
