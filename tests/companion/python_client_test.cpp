// A client of another project (python3-websockets) speaks the protocol with the server.
#include "companion/server.hpp"

#include "support/companion/served_server.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace pelmora::companion {
namespace {

using namespace std::chrono_literals;

TEST(CompanionServer, APythonWebsocketsClientSpeaksTheProtocol) {
    // The import fails when either the interpreter or the module is absent, and the test is then
    // skipped, not failed.
    if (std::system("/usr/bin/python3 -c 'import websockets' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-websockets is not installed (scripts/setup.sh test installs it)";
    }
    auto served = testing::serve();
    auto& server = served.server;
    ASSERT_NE(server->listening_port(), 0);
    // Both states are published before the client starts, so they are ready when it connects; the
    // output check below expects them right after the hello.
    server->update_sync({server::Sync{SyncPayload{"p1", {}, {}}}});
    RideStatePayload state;
    state.screen = "welcome";
    server->update_ride_state({server::RideState{state}});

    // Standard error joins the pipe so that a Python traceback shows up in the failure message.
    const std::string command = "/usr/bin/python3 " TORVEL_SOURCE_DIR
                                "/tests/companion/python_client.py " +
                                std::to_string(server->listening_port()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) output += buf;
    // The pipe has been read to its end by now; pclose waits for the script and gives 0 only if it
    // exited with 0.
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("hello test-host\nsync p1\nride_state"), std::string::npos) << output;
    EXPECT_NE(output.find("request_sync answered\ncommands sent\n"), std::string::npos) << output;

    std::vector<CompanionCommand> got;
    // The script's exit does not prove that its commands have reached the queue, so this polls for
    // up to about two seconds.
    for (int i = 0; i < 200 && got.size() < 2; ++i) {
        while (auto c = served.commands.try_recv()) got.push_back(c->command);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(got, (std::vector<CompanionCommand>{command::Pause{}, command::SkipInterval{}}));
}

}  // namespace
}  // namespace pelmora::companion
