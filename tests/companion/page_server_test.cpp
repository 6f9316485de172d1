// The companion page on the server's port: plain HTTP answers beside the WebSocket, with the
// headers a page of this kind needs, and requests too large to hold refused.
#include "companion/server.hpp"

#include "support/companion/served_server.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <string>

namespace pelmora::companion {
namespace {

using namespace std::chrono_literals;
using testing::ride_states_in;
using testing::serve;
using testing::WsClient;

// A status of 0 means that no readable HTTP answer came, for instance because the connection
// failed.
struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    bool complete = false;  // the server closed the connection after its answer
};

// Sends `request` whole and reads until the server closes (at most 5 s).
HttpReply http_exchange(std::uint16_t port, const std::string& request) {
    HttpReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return reply;
    }
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string raw;
    const auto until = std::chrono::steady_clock::now() + 5s;
    char buf[4096];
    // Each poll waits at most 100 ms, so the deadline is looked at regularly even when the server
    // sends nothing.
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        // Zero is an orderly close and a negative value an error such as a reset; both end the
        // reading and count as complete. Running into the deadline leaves `complete` false.
        if (n <= 0) {
            reply.complete = true;
            break;
        }
        raw.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const auto head_end = raw.find("\r\n\r\n");
    // Without the blank line that ends the headers there is nothing to parse, so the reply keeps
    // status 0.
    if (head_end == std::string::npos || !raw.starts_with("HTTP/1.")) return reply;
    // In "HTTP/1.1 200 OK" the version takes eight characters and a space follows, so the status
    // is the three characters from position 9.
    reply.status = std::stoi(raw.substr(9, 3));
    std::size_t line = raw.find("\r\n") + 2;
    while (line < head_end) {
        // For the last header `next` equals head_end, the start of the closing blank line, so the
        // step past it ends the loop.
        const auto next = raw.find("\r\n", line);
        const auto colon = raw.find(':', line);
        // The search for the colon runs on past the line, so one found in a later line must not be
        // taken for this one.
        if (colon != std::string::npos && colon < next) {
            std::string name = raw.substr(line, colon - line);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            auto value = raw.substr(colon + 1, next - colon - 1);
            // A value of nothing but spaces gives npos here, and erase then empties it.
            value.erase(0, value.find_first_not_of(' '));
            reply.headers[name] = value;
        }
        line = next + 2;
    }
    reply.body = raw.substr(head_end + 4);
    return reply;
}

// `extra` holds whole header lines, each with its own line end, since the blank line is added
// right behind it. The target goes out untouched, so a path with `..` reaches the server as
// written.
std::string request_for(const std::string& method, const std::string& target,
                        const std::string& extra = "") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:9377\r\n" + extra + "\r\n";
}

// Gives the server a ride state to send. The tests that count ride states call this before their
// clients connect.
void publish_state(CompanionServer& server) {
    RideStatePayload s;
    s.screen = "riding";
    server.update_ride_state({server::RideState{s}});
}

TEST(CompanionPage, ThePageComesWithItsHeaders) {
    auto s = serve();
    ASSERT_NE(s.port, 0);
    const auto page = http_exchange(s.port, request_for("GET", "/"));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.complete);
    EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.headers.at("cache-control"), "no-store");
    EXPECT_EQ(page.headers.at("x-content-type-options"), "nosniff");
    EXPECT_EQ(page.headers.at("x-frame-options"), "DENY");
    EXPECT_EQ(page.headers.at("referrer-policy"), "no-referrer");
    // The length must match the bytes received, or a client would cut the page short or wait for
    // more.
    EXPECT_EQ(std::stoul(page.headers.at("content-length")), page.body.size());
    EXPECT_LT(page.body.size(), 64u * 1024) << "the page has outgrown 64 KiB";
    EXPECT_TRUE(page.body.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("Pause"), std::string::npos);

    // Only the page's own script and style and its own origin; nothing from elsewhere.
    const auto& csp = page.headers.at("content-security-policy");
    // With nothing allowed by default, the inline script and style run because their hashes are
    // listed. Changing either without its hash would make the browser block it.
    for (const char* part :
         {"default-src 'none'", "script-src 'sha256-", "style-src 'sha256-", "connect-src 'self'",
          "img-src 'self'", "frame-ancestors 'none'", "base-uri 'none'", "form-action 'none'"}) {
        EXPECT_NE(csp.find(part), std::string::npos) << part;
    }
    // None of these may appear anywhere in the policy, so a wildcard, a foreign address or an
    // "unsafe-" keyword fails the test.
    for (const char* outside : {"http:", "https:", "*", "unsafe"})
        EXPECT_EQ(csp.find(outside), std::string::npos) << outside;
    for (const char* outside : {"http://", "https://", "//fonts", "cdn"})
        EXPECT_EQ(page.body.find(outside), std::string::npos) << outside;

    // HEAD: the same answer without its body.
    const auto head = http_exchange(s.port, request_for("HEAD", "/"));
    EXPECT_EQ(head.status, 200);
    // HEAD announces the length the page would have, although its own body is empty.
    EXPECT_EQ(head.headers.at("content-length"), page.headers.at("content-length"));
    EXPECT_EQ(head.headers.at("content-security-policy"), csp);
    EXPECT_TRUE(head.body.empty());

    // The query of the page's own link changes nothing.
    EXPECT_EQ(http_exchange(s.port, request_for("GET", "/?pair=abc")).body, page.body);

    const auto icon = http_exchange(s.port, request_for("GET", "/favicon.ico"));
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.headers.at("content-type"), "image/png");
    // The eight bytes that begin every PNG file.
    EXPECT_TRUE(icon.body.starts_with("\x89PNG\r\n\x1a\n"));
}

TEST(CompanionPage, OtherPathsAndMethodsAreRefused) {
    auto s = serve();
    ASSERT_NE(s.port, 0);
    struct Case {
        const char* method;
        const char* target;
        int status;
    };
    // An unknown path gives 404 for GET and HEAD; a known path with another method gives 405.
    for (const Case& c : std::initializer_list<Case>{
             {"GET", "/index.html", 404},
             {"GET", "/favicon.ico/x", 404},
             {"GET", "/../etc/passwd", 404},
             {"HEAD", "/nothing", 404},
             {"POST", "/", 405},
             {"PUT", "/favicon.ico", 405},
             {"DELETE", "/", 405},
             {"OPTIONS", "/", 405},
         }) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        const auto reply = http_exchange(s.port, request_for(c.method, c.target));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_TRUE(reply.complete);
        // A refusal carries no page and so no content policy, but the browser is still told not to
        // guess its type.
        EXPECT_EQ(reply.headers.count("content-security-policy"), 0u);
        EXPECT_EQ(reply.headers.at("x-content-type-options"), "nosniff");
        if (c.status == 405) {
            // HTTP requires a 405 answer to list the methods the path does accept.
            EXPECT_EQ(reply.headers.at("allow"), "GET, HEAD");
        }
    }
}

TEST(CompanionPage, AHugeRequestIsRefusedAndNobodyElseNotices) {
    auto s = serve();
    ASSERT_NE(s.port, 0);
    publish_state(*s.server);
    auto phone = WsClient::connect(s.port);
    ASSERT_TRUE(phone);
    (void)phone->receive_for(300ms);

    // One request is too long in its request line and the other in a header, so both parts of the
    // head are tried against the limit.
    const std::string long_path = "/" + std::string(100'000, 'a');
    const std::string long_header = "X-Filler: " + std::string(100'000, 'b') + "\r\n";
    for (const auto& request :
         {request_for("GET", long_path), request_for("GET", "/", long_header)}) {
        const auto reply = http_exchange(s.port, request);
        EXPECT_EQ(reply.status, 431);
    }
    // At four ride states a second, 1100 ms should bring about four. Asking for three leaves room
    // for one that comes late, yet a server held up by the large requests would fall short.
    EXPECT_GE(ride_states_in(phone->receive_for(1100ms)), 3u);
    EXPECT_FALSE(phone->ended());
    // The server still answers an ordinary request after refusing the large ones.
    EXPECT_EQ(http_exchange(s.port, request_for("GET", "/")).status, 200);
}

TEST(CompanionPage, PagesAndWebSocketsShareThePort) {
    auto s = serve();
    ASSERT_NE(s.port, 0);
    publish_state(*s.server);
    // Built from the port really in use, because an origin with another port counts as a different
    // page.
    const std::string origin = "http://127.0.0.1:" + std::to_string(s.port);
    // The page's own origin opens the WebSocket; a page served from another port does not.
    auto from_page = WsClient::connect(s.port, {{"Origin", origin}});
    ASSERT_TRUE(from_page);
    // The handshake itself is refused, so there is no client to hold.
    EXPECT_FALSE(WsClient::connect(s.port, {{"Origin", "http://127.0.0.1:8080"}}));
    auto app = WsClient::connect(s.port);
    ASSERT_TRUE(app);
    (void)from_page->receive_for(200ms);
    (void)app->receive_for(10ms);

    int served = 0;
    // Every request opens and closes a connection of its own while both WebSockets stay open.
    for (int i = 0; i < 20; ++i)
        served += http_exchange(s.port, request_for("GET", "/")).status == 200;
    EXPECT_EQ(served, 20);
    // Both clients still get their four ride states a second.
    EXPECT_GE(ride_states_in(from_page->receive_for(600ms)), 2u);
    EXPECT_GE(ride_states_in(app->receive_for(600ms)), 2u);
    EXPECT_FALSE(from_page->ended());
    EXPECT_FALSE(app->ended());
}

}  // namespace
}  // namespace pelmora::companion
