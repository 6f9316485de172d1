/*
 * Checks how environment variables become settings and how the application environment built from
 * them behaves. The ProcessEnvironment tests change real variables of this process through a
 * scoped helper and read them back. The AppEnvironment tests fill the struct by hand instead, so
 * they choose their own home and search path without touching the real variables.
 */
#include "app/app_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pelmora::app {
namespace {

// Sets a variable for the scope of a test and puts the old value back.
class ScopedVariable {
  public:
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer getenv returned. A null value unsets the variable for the scope.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        // An empty old_ means the variable did not exist, which is different from one set to an
        // empty text.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ProcessEnvironment, RedrawModeAndBackendAreReadOnce) {
    // Just "1" and "0" give a value; another word or an empty text reads like an unset variable.
    const struct {
        const char* partial;
        std::optional<bool> expected;
    } cases[] = {{"1", true},
                 {"0", false},
                 {nullptr, std::nullopt},
                 {"yes", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) {
        ScopedVariable partial("TORVEL_PARTIAL_REDRAW", c.partial);
        // Unset explicitly, so the default backend is tested whatever the machine running the test
        // has set.
        ScopedVariable ble("TORVEL_BLE", nullptr);
        const ProcessEnvironment env = ProcessEnvironment::read();
        EXPECT_EQ(env.partial_redraw, c.expected) << (c.partial ? c.partial : "unset");
        EXPECT_EQ(env.ble_backend, "bluez");
    }
    ScopedVariable ble("TORVEL_BLE", "sim");
    EXPECT_EQ(ProcessEnvironment::read().ble_backend, "sim");
}

TEST(ProcessEnvironment, TheUpdateServerCanBeNamed) {
    {
        ScopedVariable url("TORVEL_UPDATE_URL", nullptr);
        ScopedVariable ca("TORVEL_UPDATE_CA_FILE", nullptr);
        const ProcessEnvironment env = ProcessEnvironment::read();
        EXPECT_FALSE(env.update_url);
        EXPECT_FALSE(env.update_ca_file);
    }
    ScopedVariable url("TORVEL_UPDATE_URL", "https://127.0.0.1:8443/release/manifest.json");
    ScopedVariable ca("TORVEL_UPDATE_CA_FILE", "/tmp/test-ca.pem");
    const ProcessEnvironment env = ProcessEnvironment::read();
    EXPECT_EQ(env.update_url, "https://127.0.0.1:8443/release/manifest.json");
    EXPECT_EQ(env.update_ca_file, "/tmp/test-ca.pem");
}

TEST(AppEnvironment, TheUpdateCheckAndTheBrowserUseTheEnvironmentItWasGiven) {
    ProcessEnvironment process;
    process.home = "/home/rider";
    // Nobody listens on port 1 of loopback: the check fails at once, on this machine.
    process.update_url = "https://127.0.0.1:1/release/manifest.json";
    // No xdg-open can be found here, so opening the link below ends in an error text instead of
    // starting a browser.
    process.path = "/nonexistent";
    const AppEnvironment env = AppEnvironment::from(process);
    const auto result = env.check_for_update();
    const auto* failed = std::get_if<update::Failed>(&result);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->message.starts_with("Could not reach update server (")) << failed->message;
    EXPECT_NE(failed->message.find("127.0.0.1"), std::string::npos) << failed->message;
    EXPECT_EQ(env.open_download_url("https://example.test/torvel.deb"),
              "Could not open download link (xdg-open not found)");
}

TEST(AppEnvironment, TheSettingsFolderFollowsTheEnvironmentItWasGiven) {
    ProcessEnvironment process;
    process.home = "/home/rider";
    EXPECT_EQ(AppEnvironment::from(process).config_location.dir, "/home/rider/.config/Torvel");
    // This folder takes the place of ~/.config, while the legacy folder still comes from home.
    process.xdg_config_home = "/srv/config";
    const AppEnvironment env = AppEnvironment::from(process);
    EXPECT_EQ(env.config_location.dir, "/srv/config/Torvel");
    EXPECT_EQ(env.config_location.legacy_dir, "/home/rider/.pelmora");
    // Health needs the signing tool, which no folder here has.
    process.path = "/nonexistent";
    EXPECT_FALSE(AppEnvironment::from(process).health_available());
}

}  // namespace
}  // namespace pelmora::app
