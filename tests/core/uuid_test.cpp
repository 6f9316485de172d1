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
        EXPECT_TRUE(seen.insert(id).second) << id << " came twice";
    }
}

}  // namespace
}  // namespace pelmora::core
