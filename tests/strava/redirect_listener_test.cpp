// The loopback listener for Strava's redirect, reached as a browser would (and as a stranger
// would): the answer it takes, and each request it refuses.
#include "strava/redirect_listener.hpp"

#include "support/eventually.hpp"
#include "support/http_get.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

namespace pelmora::strava {
namespace {

using namespace std::chrono_literals;

// 32 letters and digits, the same length the test below expects of random_state(). None of them
// needs escaping in a query.
const std::string kState = "Xq81mZ0pL2rT7vW9yB4nC6dF3gH5jK0a";

using Reply = testing::PlainReply;

// The last parameter is the address the request comes from. The tests below take a status of 0 to
// mean that no HTTP answer came back.
Reply browser_get(int port, const std::string& target, const char* from = "127.0.0.1") {
    return testing::plain_http_get(port, target, from);
}

// ASSERT macros cannot be used in a function that returns a value, so a failed open is recorded
// with ADD_FAILURE and reported as null. Callers must check the pointer before using it.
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
    // Both listeners are open at the same time, so a fixed port could not serve them both.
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
    // The answer is read without waiting, so the listener must have stored it by the time the
    // browser has its reply.
    ASSERT_TRUE(listener->answer());
    EXPECT_EQ(*listener->answer(), (RedirectAnswer{RedirectAnswer::Kind::Code, "b3f9e1c0de"}));

    // This request has the right state and a well-formed code, so only its coming second can be
    // the reason for the 409.
    const Reply again =
        browser_get(listener->port(), "/strava?state=" + kState + "&code=0therc0de");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(listener->answer()->code, "b3f9e1c0de");
    EXPECT_TRUE(log.contains("Refused a second request on the Strava redirect"));
    // The log may tell of the refusal but must not contain the code itself.
    EXPECT_FALSE(log.contains("b3f9e1c0de"));
}

// A denial with the right state is an answer like a code: it gets a 200 and is kept, in contrast
// to the unknown error below, which is refused.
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
    // Each target departs from a good request in one respect, so the status and the log line can
    // be tied to that check. In the last case %3Cscript%3E decodes to <script>, which is present
    // but not usable as a code.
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
        // Log and listener are new for each case, so a message or an answer left by one case
        // cannot satisfy the next.
        testing::LogCapture log;
        auto listener = listening();
        ASSERT_TRUE(listener);
        EXPECT_EQ(browser_get(listener->port(), c.target).status, c.status) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        // A refused request must not use up the single answer the listener takes.
        EXPECT_EQ(listener->answer(), std::nullopt) << c.name;
        // The right answer still gets through afterwards.
        EXPECT_EQ(browser_get(listener->port(), "/strava?state=" + kState + "&code=ok1").status,
                  200)
            << c.name;
        EXPECT_EQ(listener->answer()->code, "ok1") << c.name;
    }
}

// State and code are both right here, so the sender's address alone causes the refusal. The
// connection gets no HTTP status at all, unlike the requests refused above.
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
    // No request is sent before this point, so the answer has to come from the time limit itself.
    ASSERT_TRUE(testing::eventually([&] { return listener->answer().has_value(); }));
    EXPECT_EQ(listener->answer()->kind, RedirectAnswer::Kind::TimedOut);
    // The port number can still be asked for after the timeout, but a correct request sent to it
    // gets no reply.
    EXPECT_EQ(browser_get(listener->port(), "/strava?state=" + kState + "&code=late").status, 0);
}

}  // namespace
}  // namespace pelmora::strava
