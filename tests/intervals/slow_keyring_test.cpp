// A keyring that answers only after 5 s (slow_keyring.sh starts it on a private bus): the
// window's frames go on meanwhile, and the key is in the keyring once it answers. Skipped
// outside that script.
#include "intervals/background_secret_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace pelmora::intervals {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SlowKeyring, FramesGoOnAndTheKeyIsStoredWhenTheKeyringAnswers) {
    if (std::getenv("TORVEL_SLOW_KEYRING") == nullptr)
        GTEST_SKIP() << "needs the slow keyring of slow_keyring.sh";
    const auto start = Clock::now();
    auto store = open_secret_store(true);
    EXPECT_EQ(store->store("rider-slow", "key-of-slow"), std::nullopt);
    // Frames of a ride at 60 Hz: each asks for the key and whether the keyring answered.
    std::size_t frames = 0;
    Clock::duration longest{};
    auto last = Clock::now();
    while (store->waiting("rider-slow") && Clock::now() - start < 60s) {
        EXPECT_EQ(store->lookup("rider-slow"), "key-of-slow");
        ++frames;
        std::this_thread::sleep_for(16ms);
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    }
    const auto waited = Clock::now() - start;
    std::printf("slow keyring: answered after %lld ms, %zu frames meanwhile, longest %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()),
                frames,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    EXPECT_FALSE(store->waiting("rider-slow"));
    EXPECT_GE(waited, 4500ms) << "the keyring answered before its 5 s";
    EXPECT_GE(frames, 150u);
    EXPECT_LT(longest, 500ms);
    EXPECT_TRUE(store->persistent());

    // In the keyring itself, as the next start of Torvel finds it.
    auto again = open_secret_service();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lookup("rider-slow"), "key-of-slow");
    again->remove("rider-slow");
}

}  // namespace
}  // namespace pelmora::intervals
