/*
 * Checks that new ids are well-formed version 4 texts that don't repeat, and that sixteen bytes
 * print in order.
 */
#include "core/uuid.hpp"
#include "support/uuid_v4.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelmora::core {
namespace {

TEST(NewUuidV4, LowerCaseVersion4AndFreshEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = new_uuid_v4();
        EXPECT_TRUE(testing::is_uuid_v4(id)) << id;
        // The set refuses a value it already holds, so a repeated id shows as a false second.
        EXPECT_TRUE(seen.insert(id).second) << id << " came twice";
    }
}

TEST(UuidText, LowerCaseHyphenatedBytes) {
    EXPECT_EQ(uuid_text({0x00, 0x00, 0x2A, 0xD9, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80,
                         0x5F, 0x9B, 0x34, 0xFB}),
              "00002ad9-0000-1000-8000-00805f9b34fb");
}

}  // namespace
}  // namespace pelmora::core
