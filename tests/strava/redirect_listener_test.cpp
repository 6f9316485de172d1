// The loopback listener for Strava's redirect, reached as a browser would (and as a stranger
// would): the answer it takes, and each request it refuses.
#include "strava/redirect_listener.hpp"

#include "support/eventually.hpp"
#include "support/log_capture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pelmora::strava {
namespace {

using namespace std::chrono_literals;

const std::string kState = "Xq81mZ0pL2rT7vW9yB4nC6dF3gH5jK0a";

struct Reply {
    int status = 0;  // 0: the connection closed without an answer
    std::string body;
};

// One GET of `target` from `from` (an address of 127/8) to the listener.
Reply browser_get(int port, const std::string& target, const char* from = "127.0.0.1") {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(s);
        return {};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return {};
    }
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUser-Agent: Mozilla/5.0\r\nAccept: text/html\r\n\r\n";
    (void)::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buffer[1024];
    ssize_t n = 0;
    while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, static_cast<std::size_t>(n));
    ::close(s);
    Reply reply;
    if (all.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::stoi(all.substr(9, 3));
    if (const auto body = all.find("\r\n\r\n"); body != std::string::npos) {
        reply.body = all.substr(body + 4);
    }
    return reply;
}

std::unique_ptr<RedirectListener> listening(std::chrono::milliseconds limit = 5min) {
    auto opened = RedirectListener::open(kState, limit);
    if (auto* error = std::get_if<std::string>(&opened)) {
        ADD_FAILURE() << *error;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<RedirectListener>>(opened));
}

TEST(RedirectListener, ListensOnLoopbackAtAFreePortForFiveMinutes) {
    EXPECT_EQ(kRedirectLimit, 5min);
    auto first = listening();
    auto second = listening();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->port(), second->port());
    EXPECT_EQ(first->redirect_uri(),
              "http://127.0.0.1:" + std::to_string(first->port()) + "/strava");
    EXPECT_EQ(random_state().size(), 32u);
    EXPECT_NE(random_state(), random_state());
}

TEST(RedirectListener, TakesTheCodeOnceAndRefusesASecondRequest) {
    testing::LogCapture log;
    auto listener = listening();
    ASSERT_TRUE(listener);
    const Reply reply = browser_get(
        listener->port(), "/strava?state=" + kState + "&code=b3f9e1c0de&scope=read,activity:write");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("You can close this tab"), std::string::npos);
    ASSERT_TRUE(listener->answer());
    EXPECT_EQ(*listener->answer(), (RedirectAnswer{RedirectAnswer::Kind::Code, "b3f9e1c0de"}));

    const Reply again =
        browser_get(listener->port(), "/strava?state=" + kState + "&code=0therc0de");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(listener->answer()->code, "b3f9e1c0de");
    EXPECT_TRUE(log.contains("Refused a second request on the Strava redirect"));
    EXPECT_FALSE(log.contains("b3f9e1c0de"));
}

TEST(RedirectListener, TakesTheRidersNo) {
    auto listener = listening();
    ASSERT_TRUE(listener);
    const Reply reply =
        browser_get(listener->port(), "/strava?state=" + kState + "&error=access_denied");
    EXPECT_EQ(reply.status, 200);
    ASSERT_TRUE(listener->answer());
    EXPECT_EQ(listener->answer()->kind, RedirectAnswer::Kind::Denied);
}

TEST(RedirectListener, RefusesAndLogsWhatIsNotTheAnswer) {
    const struct {
        const char* name;
        std::string target;
        int status;
        const char* logged;
    } cases[] = {
        {"wrong-state", "/strava?state=someone-else&code=abc", 400,
         "Refused a request with a wrong state on the Strava redirect"},
        {"no-state", "/strava?code=abc", 400,
         "Refused a request with a wrong state on the Strava redirect"},
        {"other-path", "/admin?state=" + kState + "&code=abc", 404,
         "Refused a request for another path on the Strava redirect"},
        {"other-error", "/strava?state=" + kState + "&error=server_error", 400,
         "Refused an unknown error on the Strava redirect"},
        {"no-code", "/strava?state=" + kState, 400,
         "Refused a request without a usable code on the Strava redirect"},
        {"odd-code", "/strava?state=" + kState + "&code=%3Cscript%3E", 400,
         "Refused a request without a usable code on the Strava redirect"},
    };
    for (const auto& c : cases) {
        testing::LogCapture log;
        auto listener = listening();
        ASSERT_TRUE(listener);
        EXPECT_EQ(browser_get(listener->port(), c.target).status, c.status) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        EXPECT_EQ(listener->answer(), std::nullopt) << c.name;
        // The right answer still gets through afterwards.
        EXPECT_EQ(browser_get(listener->port(), "/strava?state=" + kState + "&code=ok1").status,
                  200)
            << c.name;
        EXPECT_EQ(listener->answer()->code, "ok1") << c.name;
    }
}

TEST(RedirectListener, RefusesAPeerOtherThan127001WithoutAnAnswer) {
    testing::LogCapture log;
    auto listener = listening();
    ASSERT_TRUE(listener);
    const Reply reply =
        browser_get(listener->port(), "/strava?state=" + kState + "&code=abc", "127.0.0.2");
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(listener->answer(), std::nullopt);
    EXPECT_TRUE(log.contains("Refused a request from 127.0.0.2 on the Strava redirect"));
}

TEST(RedirectListener, GivesUpWhenTheTimeRunsOut) {
    auto listener = listening(300ms);
    ASSERT_TRUE(listener);
    ASSERT_TRUE(testing::eventually([&] { return listener->answer().has_value(); }));
    EXPECT_EQ(listener->answer()->kind, RedirectAnswer::Kind::TimedOut);
    EXPECT_EQ(browser_get(listener->port(), "/strava?state=" + kState + "&code=late").status, 0);
}

}  // namespace
}  // namespace pelmora::strava
