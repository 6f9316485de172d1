// The companion among strangers: pairing asked on the desktop, replies to the asker only,
// and a flood of commands that neither freezes the frames nor rewrites the configuration.
#include "app/pelmora_app.hpp"

#include "storage/config.hpp"
#include "storage/ride_history.hpp"
#include "support/app_harness.hpp"
#include "support/companion/descriptor_pressure.hpp"
#include "support/log_capture.hpp"
#include "support/ride_script.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using testing::AppHarness;
using testing::WsClient;

std::uint16_t port_of(AppHarness& h) {
    for (int i = 0; i < 500 && h.app->companion_port() == 0; ++i) std::this_thread::sleep_for(10ms);
    return h.app->companion_port();
}

AppHarness::Options asking_for_pairing() {
    AppHarness::Options options;
    options.environment = [](AppEnvironment& env) { env.companion.require_pairing = true; };
    return options;
}

std::string status_text(const std::string& text) {
    return R"({"type":"status","message":")" + text + R"("})";
}

bool has_type(const std::deque<std::string>& texts, std::string_view type) {
    const std::string prefix = std::string(R"({"type":")") + std::string(type) + "\"";
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.starts_with(prefix); });
}

// Runs frames (a tenth of a second of the application's time each) until `done` or 3 s.
template <class Done>
bool frames_until(AppHarness& h, Done done) {
    for (int i = 0; i < 300; ++i) {
        h.advance(100ms);
        h.frame();
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(CompanionSafety, AnUnpairedPhoneGetsHelloOnlyUntilTheRiderAllowsIt) {
    AppHarness h(asking_for_pairing());
    auto phone = WsClient::connect(port_of(h));
    ASSERT_TRUE(phone);
    ASSERT_TRUE(frames_until(h, [&] { return h.app->companion_pairing_prompt().has_value(); }));
    EXPECT_EQ(h.app->companion_pairing_prompt(), "127.0.0.1");
    h.app->start_free_ride();
    ASSERT_TRUE(phone->send(R"({"type":"command","action":"stop"})"));
    ASSERT_TRUE(phone->send(R"({"type":"request_sync"})"));
    frames_until(h, [] { return false; });
    EXPECT_TRUE(h.app->session_active()) << "an unpaired phone stopped the ride";
    const auto before = phone->receive_for(500ms);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(has_type(before, "hello"));

    h.app->allow_companion("127.0.0.1");
    EXPECT_FALSE(h.app->companion_pairing_prompt());
    EXPECT_EQ(storage::AppConfig::load(h.app->config_location()).companion_paired_addresses,
              std::vector<std::string>{"127.0.0.1"});
    const auto after = phone->receive_for(700ms);
    EXPECT_TRUE(has_type(after, "sync"));
    EXPECT_TRUE(has_type(after, "ride_state"));
    ASSERT_TRUE(phone->send(R"({"type":"command","action":"stop"})"));
    EXPECT_TRUE(frames_until(h, [&] { return !h.app->session_active(); }));

    // A second connection from the allowed address is not asked about.
    auto again = WsClient::connect(port_of(h));
    ASSERT_TRUE(again);
    (void)again->receive_for(700ms);
    h.frame();
    EXPECT_FALSE(h.app->companion_pairing_prompt());

    h.app->forget_companion("127.0.0.1");
    EXPECT_TRUE(
        storage::AppConfig::load(h.app->config_location()).companion_paired_addresses.empty());
    (void)phone->receive_for(500ms);
    EXPECT_TRUE(phone->ended());
}

TEST(CompanionSafety, ADeniedPhoneIsClosedAndNotRemembered) {
    AppHarness h(asking_for_pairing());
    auto phone = WsClient::connect_from(port_of(h), {.address = "127.0.0.2"});
    ASSERT_TRUE(phone);
    ASSERT_TRUE(frames_until(h, [&] { return h.app->companion_pairing_prompt().has_value(); }));
    h.app->deny_companion("127.0.0.2");
    EXPECT_FALSE(h.app->companion_pairing_prompt());
    (void)phone->receive_for(500ms);
    EXPECT_TRUE(phone->ended());
    EXPECT_TRUE(h.app->config().companion_paired_addresses.empty());

    // Coming back (as the companion page does by itself) does not bring the question back:
    // the connection is closed unasked.
    auto back = WsClient::connect_from(port_of(h), {.address = "127.0.0.2"});
    ASSERT_TRUE(back);
    frames_until(h, [&] { return h.app->companion_pairing_prompt().has_value(); });
    EXPECT_FALSE(h.app->companion_pairing_prompt());
    (void)back->receive_for(300ms);
    EXPECT_TRUE(back->ended());
    // Another address is still asked about.
    auto other = WsClient::connect_from(port_of(h), {.address = "127.0.0.3"});
    ASSERT_TRUE(other);
    EXPECT_TRUE(frames_until(h, [&] { return h.app->companion_pairing_prompt().has_value(); }));
}

TEST(CompanionSafety, RepliesGoToTheAskerAndRideChangesToAll) {
    AppHarness h;
    auto asker = WsClient::connect(port_of(h));
    auto other = WsClient::connect_from(port_of(h), {.address = "127.0.0.2"});
    ASSERT_TRUE(asker && other);
    h.app->start_free_ride();
    (void)asker->receive_for(300ms);
    (void)other->receive_for(10ms);
    ASSERT_TRUE(asker->send(R"({"type":"command","action":"skip_interval"})"));
    ASSERT_TRUE(asker->send(R"({"type":"command","action":"pause"})"));
    frames_until(h, [&] { return h.app->session_paused(); });
    const auto to_asker = asker->receive_for(500ms);
    const auto to_other = other->receive_for(10ms);
    EXPECT_NE(std::find(to_asker.begin(), to_asker.end(), status_text("Skipped interval")),
              to_asker.end());
    EXPECT_EQ(std::find(to_other.begin(), to_other.end(), status_text("Skipped interval")),
              to_other.end());
    for (const auto* texts : {&to_asker, &to_other}) {
        EXPECT_NE(std::find(texts->begin(), texts->end(), status_text("Ride paused")),
                  texts->end());
    }
}

// Sixteen connections (four addresses, four each) each send 2000 profile imports at once.
TEST(CompanionSafety, AFloodOfImportsNeitherFreezesFramesNorRewritesTheConfiguration) {
    AppHarness h;
    const auto port = port_of(h);
    const auto saves_before = h.app->config_saves();
    std::vector<std::unique_ptr<WsClient>> flooders;
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        for (int i = 0; i < 4; ++i) {
            flooders.push_back(WsClient::connect_from(port, {.address = address}));
            ASSERT_TRUE(flooders.back());
        }
    }
    std::vector<std::thread> senders;
    for (auto& f : flooders) {
        // Each connection is used by one thread only.
        senders.emplace_back([&f] {
            for (int i = 0; i < 2000; ++i) {
                const auto kg = std::to_string(60 + i % 30);
                if (!f->send(R"({"type":"import_health_profile","data":{"weight_kg":)" + kg + "}}"))
                    break;
            }
        });
    }
    // The frame's own work is measured on this thread's CPU clock: on a busy machine the
    // wall clock also counts the time other programs had the processor.
    const auto thread_cpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    std::chrono::nanoseconds longest{};
    for (int i = 0; i < 30; ++i) {  // three seconds of the application's time
        h.advance(100ms);
        const auto start = thread_cpu();
        h.frame();
        longest = std::max(longest, thread_cpu() - start);
        std::this_thread::sleep_for(20ms);
    }
    for (auto& s : senders) s.join();
    const auto saves = h.app->config_saves() - saves_before;
    std::printf("import flood: longest frame %.1f ms, %llu configuration saves in 3 s\n",
                std::chrono::duration<double, std::milli>(longest).count(),
                static_cast<unsigned long long>(saves));
    EXPECT_LT(longest, 50ms);
    EXPECT_GE(saves, 1u);
    EXPECT_LE(saves, 3u);
    // Exit saves what is still due.
    h.app->on_exit();
    EXPECT_EQ(storage::AppConfig::load(h.app->config_location()), h.app->config());
}

// 1100 sockets held against a desktop's 1024 descriptors while a ride is stored.
TEST(CompanionSafety, HeldSocketsCannotCostTheRide) {
    const testing::SoftFdLimit limit(1024);
    AppHarness h;
    const auto port = port_of(h);
    h.app->start_free_ride();
    testing::ride_for(h, 40s);
    testing::LogCapture log;
    const auto cpu_before = testing::companion_server_cpu();
    const auto start = std::chrono::steady_clock::now();
    {
        const testing::HeldSockets held(port, 1100);
        ASSERT_TRUE(held.held());
        std::this_thread::sleep_for(2s);
        h.app->end_workout_ride();
        std::this_thread::sleep_for(1s);
    }
    const auto cpu = testing::companion_server_cpu() - cpu_before;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("held sockets during a ride: server CPU %lld ms in %lld ms, %zu log lines\n",
                static_cast<long long>(cpu.count()),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
                log.lines().size());
    ASSERT_EQ(h.app->rides().size(), 1u);
    ASSERT_TRUE(h.app->last_ride_file());
    EXPECT_TRUE(std::filesystem::exists(*h.app->last_ride_file()));
    EXPECT_EQ(storage::load_ride_history(h.app->config_location(), h.app->config().active_profile())
                  .size(),
              1u);
    // At most a tenth of a core in an optimised build. Under AddressSanitizer every
    // allocation of a connection's set-up costs many times more (30 ms there is 600 ms
    // here), so only a runaway is caught: at most half.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kCpuShare = 2;
#else
    constexpr int kCpuShare = 10;
#endif
    EXPECT_LT(cpu * kCpuShare, elapsed);
    EXPECT_LT(log.lines().size(), 100u);
}

}  // namespace
}  // namespace pelmora::app
