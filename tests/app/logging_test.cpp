/*
 * Checks which log lines pass the per-target filter and that the logging setup can be installed
 * only once. The first test asks the filter directly; the second logs through it and reads back
 * what the capture kept.
 */
#include "app/logging.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

namespace pelmora::logging {
namespace {

TEST(Logging, PerTargetFilter) {
    using spdlog::level::level_enum;
    // Central's warn overrides the info of its parent path and carries down to bluez, while
    // ble_manager beside it stays at info.
    const struct {
        const char* target;
        level_enum level;
    } cases[] = {
        {"pelmora", level_enum::info},
        {"pelmora::storage::config", level_enum::info},
        {"pelmora::devices::central", level_enum::warn},
        {"pelmora::devices::central::bluez", level_enum::warn},
        {"pelmora::devices::ble_manager", level_enum::info},
        {"pelmoraX", level_enum::off},  // a prefix is a whole path element
        {"sdbus", level_enum::off},
        {"", level_enum::off},
    };
    for (const auto& c : cases) EXPECT_EQ(level_for_target(c.target), c.level) << c.target;
}

TEST(Logging, FilteredLinesCarryLevelAndTarget) {
    testing::LogCapture log;
    info("pelmora::storage::config", "kept {}", 1);
    info("pelmora::devices::central", "dropped below warn");
    warn("pelmora::devices::central", "kept {}", 2);
    // Even an error is dropped here, because a target outside the pelmora path is off.
    error("other::library", "never");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].target, "pelmora::storage::config");
    EXPECT_EQ(lines[0].level, spdlog::level::info);
    EXPECT_EQ(lines[0].message, "kept 1");
    EXPECT_EQ(lines[1].level, spdlog::level::warn);
}

TEST(Logging, ASecondInstallIsRefused) {
    // The test main installed the capture already.
    EXPECT_EQ(install(), "Unable to install global subscriber");
}

}  // namespace
}  // namespace pelmora::logging
