/*
 * Exercises the two-ended channel through the sender and receiver that one call hands out.
 * Receiving is a poll that returns nothing when the queue is empty, and sending reports whether a
 * receiver still exists. The tests end lifetimes by moving an end into an inner scope, and check
 * that the channel counts as closed once the senders are gone and the queue is drained.
 */
#include "core/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::core {
namespace {

TEST(Channel, DeliversInOrderAndNeverBlocksWhenEmpty) {
    auto [tx, rx] = channel<int>();
    EXPECT_FALSE(rx.try_recv());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(tx.send(i));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rx.try_recv(), i);
    EXPECT_FALSE(rx.try_recv());
}

TEST(Channel, SendToVanishedReceiverIsDropped) {
    auto [tx, rx] = channel<std::string>();
    { auto gone = std::move(rx); }
    EXPECT_FALSE(tx.send("lost"));
}

TEST(Channel, ReceiverSeesClosedChannelAsEmptyAfterDraining) {
    auto [tx, rx] = channel<int>();
    {
        auto sender = std::move(tx);
        sender.send(7);
        EXPECT_FALSE(rx.is_closed());
    }
    EXPECT_FALSE(rx.is_closed());  // a message is still queued
    EXPECT_EQ(rx.try_recv(), 7);
    EXPECT_TRUE(rx.is_closed());
    EXPECT_FALSE(rx.try_recv());
}

TEST(Channel, CopiedSendersKeepTheChannelOpen) {
    auto [tx, rx] = channel<int>();
    {
        auto copy = tx;
        // The original, now moved from, must not count as an open sender, or the channel would
        // still look open after both locals die.
        auto other = std::move(tx);
        copy.send(1);
    }
    EXPECT_EQ(rx.try_recv(), 1);
    EXPECT_TRUE(rx.is_closed());
}

TEST(Channel, ManyProducersLoseNothingAndKeepEachSendersOrder) {
    auto [tx, rx] = channel<std::pair<int, int>>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([p, tx = tx] {
            for (int i = 0; i < 1000; ++i) tx.send({p, i});
        });
    }
    // Joining first matters: the drain loop stops at the first empty poll, which a slow producer
    // could cause early.
    for (auto& t : producers) t.join();
    std::vector<int> next(4, 0);
    int count = 0;
    while (auto m = rx.try_recv()) {
        EXPECT_EQ(m->second, next[m->first]++);
        ++count;
    }
    EXPECT_EQ(count, 4000);
}

TEST(Channel, WakerRunsAfterEachSend) {
    auto [tx, rx] = channel<int>();
    std::atomic<int> wakes{0};
    rx.set_waker([&] { ++wakes; });
    tx.send(1);
    tx.send(2);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(rx.try_recv(), 1);  // the message is queued before the waker runs
}

}  // namespace
}  // namespace pelmora::core
