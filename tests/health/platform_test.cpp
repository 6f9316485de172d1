#include "health/platform.hpp"

#include <gtest/gtest.h>

namespace pelmora::health {
namespace {

TEST(HealthAvailability, UnavailableWithoutTheSigningTool) {
    // There is no codesign here, so Health stays hidden.
    EXPECT_FALSE(HealthKit::is_available());
}

TEST(RunAndCapture, PassesArgumentsWithoutAShell) {
    EXPECT_EQ(run_and_capture("echo", {"a;b", "$HOME"}), "a;b $HOME\n");
    EXPECT_FALSE(run_and_capture("false", {}));
    EXPECT_FALSE(run_and_capture("torvel-no-such-tool", {}));
}

}  // namespace
}  // namespace pelmora::health
