// A first start asks who rides; later starts do not.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pelmora::testing {
namespace {

// Reads the whole file as text. A file that cannot be opened gives an empty string, so a missing
// configuration shows up as a failed search and not as an error here.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FirstStart, AsksTheRidersNameFtpAndWeightAndKeepsThem) {
    UiHarness h;  // a home without any configuration
    h.frame();
    ASSERT_TRUE(h.drawn("Welcome to Torvel"));
    ASSERT_TRUE(h.click("Welcome name"));
    h.type("Anna");
    // Ctrl and click turns a number field of Dear ImGui into a text input, so that the value can
    // be typed.
    ASSERT_TRUE(h.ctrl_click("Welcome FTP"));
    h.type("274");
    ASSERT_TRUE(h.click("Welcome name"));  // away from the field
    ASSERT_TRUE(h.ctrl_click("Welcome weight"));
    h.type("68.5");
    ASSERT_TRUE(h.click("Welcome name"));
    ASSERT_TRUE(h.click("Save"));
    h.frame();
    EXPECT_FALSE(h.drawn("Welcome to Torvel"));
    const auto& rider = h.app->config().active_profile();
    EXPECT_EQ(rider.name, "Anna");
    EXPECT_EQ(rider.ftp, 274);
    EXPECT_FLOAT_EQ(rider.weight_kg, 68.5f);
    // Kept on disk: the next start reads them and asks nothing.
    const std::filesystem::path config = h.app->config_location().dir / "config.json";
    const std::string saved = file_text(config);
    EXPECT_NE(saved.find("\"Anna\""), std::string::npos);
    EXPECT_NE(saved.find("274"), std::string::npos);
    const storage::ConfigLocation location = h.app->config_location();
    // A second app on the same configuration folder. It knows the rider only from what Save wrote,
    // so a value kept in memory alone would fail here.
    AppHarness again(reopening(location));
    EXPECT_FALSE(again.app->ui().welcome);
    EXPECT_EQ(again.app->config().active_profile().ftp, 274);
}

TEST(FirstStart, SkipKeepsTheDefaults) {
    UiHarness h;
    h.frame();
    // A copy taken before the typing; a reference would follow the configuration and always match
    // it.
    const storage::RiderProfile before = h.app->config().active_profile();
    ASSERT_TRUE(h.ctrl_click("Welcome FTP"));
    // The value is typed and the field left, so Skip has a real change to throw away.
    h.type("300");
    ASSERT_TRUE(h.click("Welcome name"));
    ASSERT_TRUE(h.click("Skip"));
    h.frame();
    EXPECT_FALSE(h.drawn("Welcome to Torvel"));
    EXPECT_EQ(h.app->config().active_profile().ftp, before.ftp);
    EXPECT_EQ(h.app->config().active_profile().name, before.name);
}

}  // namespace
}  // namespace pelmora::testing
