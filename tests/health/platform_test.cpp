#include "health/platform.hpp"

#include <gtest/gtest.h>

namespace pelmora::health {
namespace {

TEST(HealthAvailability, UnavailableWithoutTheSigningTool) {
    // There is no codesign here, so Health stays hidden.
    EXPECT_FALSE(HealthKit::is_available("/usr/local/bin:/usr/bin:/bin"));
    EXPECT_FALSE(HealthKit::is_available(""));
}

TEST(RunAndCapture, PassesArgumentsWithoutAShell) {
    const std::string path = "/usr/bin:/bin";
    EXPECT_EQ(run_and_capture("echo", {"a;b", "$HOME"}, path), "a;b $HOME\n");
    EXPECT_FALSE(run_and_capture("false", {}, path));
    EXPECT_FALSE(run_and_capture("torvel-no-such-tool", {}, path));
    // Only the folders given are searched.
    EXPECT_FALSE(run_and_capture("echo", {"x"}, "/nonexistent"));
}

}  // namespace
}  // namespace pelmora::health
