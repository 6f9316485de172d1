/*
 * Covers the path of a log line: its target selects a minimum level, lines below that level are
 * dropped, and the rest are formatted and handed to the installed subscriber. The tests read the
 * result through a capture object. Filter and formatter are also called directly, so a failure
 * shows which half broke.
 */
#include "core/logging.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

namespace pelmora::logging {
namespace {

// A rule covers its target and the targets below it: the warn level of central also holds for
// central::bluez, while its sibling ble_manager keeps info. Targets outside the pelmora tree are
// off.
TEST(Logging, PerTargetFilter) {
    const struct {
        const char* target;
        Level level;
    } cases[] = {
        {"pelmora", Level::info},
        {"pelmora::storage::config", Level::info},
        {"pelmora::devices::central", Level::warn},
        {"pelmora::devices::central::bluez", Level::warn},
        {"pelmora::devices::ble_manager", Level::info},
        {"pelmoraX", Level::off},  // a prefix is a whole path element
        {"sdbus", Level::off},
        {"", Level::off},
    };
    for (const auto& c : cases) EXPECT_EQ(level_for_target(c.target), c.level) << c.target;
}

TEST(Logging, FilteredLinesCarryLevelAndTarget) {
    testing::LogCapture log;
    info("pelmora::storage::config", "kept {}", 1);
    info("pelmora::devices::central", "dropped below warn");
    warn("pelmora::devices::central", "kept {}", 2);
    error("other::library", "never");
    const auto lines = log.lines();
    // Of the four calls two survive; an assertion, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].target, "pelmora::storage::config");
    EXPECT_EQ(lines[0].level, Level::info);
    EXPECT_EQ(lines[0].message, "kept 1");
    EXPECT_EQ(lines[1].level, Level::warn);
}

TEST(Logging, FieldsTakeTheArgumentsInOrder) {
    const std::string path = "/home/rider/.config/Torvel/config.json";
    EXPECT_EQ(detail::format("Could not write config to {}: {}", path, "disk full"),
              "Could not write config to /home/rider/.config/Torvel/config.json: disk full");
    EXPECT_EQ(detail::format("Workout library: {} workouts", std::size_t{12}),
              "Workout library: 12 workouts");
    // Numbers in their shortest exact form, as the rider's own files have them.
    EXPECT_EQ(detail::format("{} W at {} rpm", 212.5f, -3), "212.5 W at -3 rpm");
    EXPECT_EQ(detail::format("{} {}", true, 'x'), "true x");
    // Doubled braces stand for one; a message without fields is left alone.
    EXPECT_EQ(detail::format("{{{}}}", 7), "{7}");
    // Read from the left, the braces above are an escaped {, a field and an escaped }, hence {7}.
    EXPECT_EQ(detail::format("Loaded bundled Barlow UI fonts (SIL OFL)"),
              "Loaded bundled Barlow UI fonts (SIL OFL)");
}

TEST(Logging, ASecondInstallIsRefused) {
    // The test main installed the capture already.
    EXPECT_EQ(install(), "Unable to install global subscriber");
}

}  // namespace
}  // namespace pelmora::logging
