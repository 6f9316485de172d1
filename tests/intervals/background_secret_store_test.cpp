// The keyring on a worker thread: the window's calls return at once, with the key once the
// keyring gave it, and say `waiting` meanwhile; a keyring that refuses or is missing leaves
// the keys for this run.
#include "intervals/background_secret_store.hpp"

#include "support/eventually.hpp"
#include "support/intervals/gated_secret_store.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace pelmora::intervals {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Gate;
using testing::GatedStore;

TEST(BackgroundSecretStore, CallsReturnAtOnceAndTheKeyComesWhenTheKeyringAnswers) {
    auto gate = std::make_shared<Gate>();
    std::atomic<int> answers{0};
    BackgroundSecretStore store([gate] {
        auto s = std::make_unique<GatedStore>(gate, std::nullopt);
        (void)s->keys_.store("rider-a", "key-of-a");
        return s;
    });
    store.set_waker([&answers] { ++answers; });
    // The keyring is held: nothing it knows is known yet, and the window is not held up.
    EXPECT_EQ(store.lookup("rider-a"), std::nullopt);
    EXPECT_TRUE(store.waiting("rider-a"));
    EXPECT_FALSE(store.waiting("rider-b"));
    EXPECT_EQ(store.store("rider-b", "key-of-b"), std::nullopt);
    EXPECT_EQ(store.lookup("rider-b"), "key-of-b");  // this run's key, before the keyring has it
    EXPECT_TRUE(store.waiting("rider-b"));
    EXPECT_TRUE(store.persistent());
    EXPECT_LE(gate->calls.load(), 1);

    gate->let_through();
    ASSERT_TRUE(eventually([&] { return !store.waiting("rider-a") && !store.waiting("rider-b"); }));
    EXPECT_EQ(store.lookup("rider-a"), "key-of-a");
    EXPECT_EQ(store.lookup("rider-b"), "key-of-b");
    EXPECT_GE(answers.load(), 2);
    store.remove("rider-a");
    EXPECT_EQ(store.lookup("rider-a"), std::nullopt);
    EXPECT_TRUE(eventually([&] { return !store.waiting("rider-a"); }));
    EXPECT_TRUE(store.persistent());
}

TEST(BackgroundSecretStore, WithoutAKeyringThatKeepsThemTheKeysLastForThisRun) {
    struct Case {
        const char* name;
        bool service;
        std::optional<std::string> refusal;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"no Secret Service", false, std::nullopt, nullptr},
        {"a keyring that refuses", true, "locked",
         "Could not keep the intervals.icu key in the keyring: locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LogCapture log;
        auto gate = std::make_shared<Gate>();
        gate->let_through();
        BackgroundSecretStore store([&c, gate]() -> std::unique_ptr<SecretStore> {
            if (!c.service) return nullptr;
            return std::make_unique<GatedStore>(gate, c.refusal);
        });
        (void)store.lookup("rider-a");
        ASSERT_TRUE(eventually([&] { return !store.waiting("rider-a"); }));
        EXPECT_EQ(store.lookup("rider-a"), std::nullopt);
        EXPECT_FALSE(store.waiting("rider-a"));
        EXPECT_EQ(store.store("rider-a", "key-of-a"), std::nullopt);
        ASSERT_TRUE(eventually([&] { return !store.waiting("rider-a"); }));
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(store.lookup("rider-a"), "key-of-a");
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

}  // namespace
}  // namespace pelmora::intervals
