#include "app/app_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pelmora::app {
namespace {

// Sets a variable for the scope of a test and puts the old value back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ProcessEnvironment, RedrawModeAndBackendAreReadOnce) {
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
        ScopedVariable ble("TORVEL_BLE", nullptr);
        const ProcessEnvironment env = ProcessEnvironment::read();
        EXPECT_EQ(env.partial_redraw, c.expected) << (c.partial ? c.partial : "unset");
        EXPECT_EQ(env.ble_backend, "bluez");
    }
    ScopedVariable ble("TORVEL_BLE", "sim");
    EXPECT_EQ(ProcessEnvironment::read().ble_backend, "sim");
}

TEST(AppEnvironment, TheSettingsFolderFollowsTheEnvironmentItWasGiven) {
    ProcessEnvironment process;
    process.home = "/home/rider";
    EXPECT_EQ(AppEnvironment::from(process).config_location.dir, "/home/rider/.config/Torvel");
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
