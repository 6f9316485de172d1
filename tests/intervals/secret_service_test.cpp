// The keys in a real Secret Service. Runs for real under secret_service.sh (gnome-keyring on a
// private session bus); skipped where no Secret Service answers.
#include "intervals/secret_store.hpp"

#include <gtest/gtest.h>

namespace pelmora::intervals {
namespace {

TEST(SecretService, AKeyIsKeptPerRiderAcrossARestartAndRemovedAtDisconnect) {
    auto store = open_secret_service();
    if (!store) GTEST_SKIP() << "no Secret Service on this session bus";
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->store("rider-a", "key-of-a"), std::nullopt);
    EXPECT_EQ(store->store("rider-b", "key-of-b"), std::nullopt);
    EXPECT_EQ(store->store("rider-a", "new-key-of-a"), std::nullopt);  // replaces, not adds
    store.reset();

    auto again = open_secret_service();  // as after a restart of Torvel
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lookup("rider-a"), "new-key-of-a");
    EXPECT_EQ(again->lookup("rider-b"), "key-of-b");
    EXPECT_EQ(again->lookup("rider-c"), std::nullopt);
    again->remove("rider-a");
    EXPECT_EQ(again->lookup("rider-a"), std::nullopt);
    EXPECT_EQ(again->lookup("rider-b"), "key-of-b");
    again->remove("rider-b");
}

TEST(SecretService, AStravaAccountIsKeptApartFromTheKeysAndRemovedAtDisconnect) {
    auto store = open_secret_service(SecretKind::StravaAccount);
    if (!store) GTEST_SKIP() << "no Secret Service on this session bus";
    auto keys = open_secret_service(SecretKind::IntervalsKey);
    ASSERT_TRUE(keys);
    const std::string account = "torvel-strava-1\nsecret-of-app\naccess-1\nrefresh-1\n1781600000";
    EXPECT_EQ(keys->store("rider-s", "intervals-key-of-s"), std::nullopt);
    EXPECT_EQ(store->store("rider-s", account), std::nullopt);
    store.reset();

    auto again = open_secret_service(SecretKind::StravaAccount);  // as after a restart
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lookup("rider-s"), account);
    EXPECT_EQ(keys->lookup("rider-s"), "intervals-key-of-s");  // each kind has its own item
    again->remove("rider-s");
    EXPECT_EQ(again->lookup("rider-s"), std::nullopt);
    EXPECT_EQ(keys->lookup("rider-s"), "intervals-key-of-s");
    keys->remove("rider-s");
}

TEST(SecretService, WithoutOneTheKeysLastForThisRunOnly) {
    MemorySecretStore store;
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.store("rider-a", "k"), std::nullopt);
    EXPECT_EQ(store.lookup("rider-a"), "k");
    store.remove("rider-a");
    EXPECT_EQ(store.lookup("rider-a"), std::nullopt);
}

}  // namespace
}  // namespace pelmora::intervals
