// The companion page's link: its token made once and kept in config.json, a phone that
// carries it paired without the desktop asking, and New Link taking the old one back.
#include "app/pelmora_app.hpp"

#include "core/link_token.hpp"
#include "storage/config.hpp"
#include "support/app_harness.hpp"
#include "support/ws_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using testing::AppHarness;
using testing::WsClient;

// Starts the application on a prepared config.json and follows the link's token through memory,
// disk, the link's text and a connecting phone. with_config_token() supplies the hook that writes
// the file before the application reads it, and let_in_without_asking() plays the phone, with the
// token in its request target. Tests that need the port wait for it here, since it stays 0 until
// the server listens.
std::uint16_t listening_port(AppHarness& h) {
    for (int i = 0; i < 500 && h.app->companion_port() == 0; ++i) std::this_thread::sleep_for(10ms);
    return h.app->companion_port();
}

// Pairing asked for, and config.json written beforehand with `token` (none: no key at all,
// as in files from before the link).
AppHarness::Options with_config_token(std::optional<std::string> token) {
    AppHarness::Options options;
    // The token is captured by value because the hook runs after this function has returned.
    options.environment = [token](AppEnvironment& env) {
        // Without this, phones are let in with no token at all and the pairing checks would prove
        // nothing.
        env.companion.require_pairing = true;
        env.lan_address = [] { return std::string("192.168.1.20"); };
        std::filesystem::create_directories(env.config_location.dir);
        std::ofstream out(env.config_location.dir / "config.json");
        // The object is left open here so that the token can be added as a last key; the brace
        // follows below.
        out << R"({"wheel_circumference_mm": 2096, "use_kmh": true)";
        if (token) out << R"(, "companion_link_token": ")" << *token << '"';
        out << "}";
    };
    return options;
}

// Whether a phone carrying `target` is let in without anybody asked on the desktop.
bool let_in_without_asking(AppHarness& h, const std::string& target) {
    auto phone =
        WsClient::connect_from(listening_port(h), {.address = "127.0.0.5", .target = target});
    if (!phone) return false;
    std::size_t received = 0;
    // Pairing needs frames to run, so time is advanced and a frame run before each short read.
    for (int i = 0; i < 8; ++i) {
        h.advance(100ms);
        h.frame();
        received += phone->receive_for(80ms).size();
    }
    // An unpaired phone gets the hello and nothing more, so a second message means it was let in.
    // The prompt is checked too, as the rider must not have been asked.
    return received > 1 && !h.app->companion_pairing_prompt();
}

TEST(CompanionPageLink, TheTokenIsMadeOnceAndKept) {
    struct Case {
        const char* name;
        std::optional<std::string> in_file;
        bool kept;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a file from before the link", std::nullopt, false},
             {"a token of the wrong form", std::string("short"), false},
             {"a token", std::string("00112233445566778899aabbccddeeff"), true},
         }) {
        SCOPED_TRACE(c.name);
        AppHarness h(with_config_token(c.in_file));
        const auto token = h.app->config().companion_link_token;
        EXPECT_TRUE(core::is_link_token(token)) << token;
        if (c.kept) {
            // Dereferenced only for a kept case, which has a token in the file.
            EXPECT_EQ(token, *c.in_file);
        }
        // Saved at once, so the next start hands out the same link.
        EXPECT_EQ(storage::AppConfig::load(h.app->config_location()).companion_link_token, token);
    }
}

TEST(CompanionPageLink, TheLinkPairsAndNewLinkTakesTheOldOneBack) {
    const std::string token = "00112233445566778899aabbccddeeff";
    AppHarness h(with_config_token(token));
    const auto port = listening_port(h);
    ASSERT_NE(port, 0);
    const auto link = h.app->companion_page_link();
    ASSERT_TRUE(link);
    // The test's server listens on loopback only, so that is the address to open.
    EXPECT_EQ(link->address, "http://127.0.0.1:" + std::to_string(port));
    // The page's link carries the token after '#', a part browsers do not send to the server; the
    // connection itself passes it as ?pair=.
    EXPECT_EQ(link->url, link->address + "/#pair=" + token);

    EXPECT_TRUE(let_in_without_asking(h, "/?pair=" + token));
    EXPECT_TRUE(h.app->config().companion_paired_addresses.empty())
        << "the link's phone is not remembered by its address";

    h.app->new_companion_link();
    const auto fresh = h.app->config().companion_link_token;
    EXPECT_TRUE(core::is_link_token(fresh));
    EXPECT_NE(fresh, token);
    EXPECT_EQ(storage::AppConfig::load(h.app->config_location()).companion_link_token, fresh);
    EXPECT_EQ(h.app->companion_page_link()->url, link->address + "/#pair=" + fresh);
    // The phone comes from the same address as before. Since that address was not stored, the
    // replaced token leaves it no way in.
    EXPECT_FALSE(let_in_without_asking(h, "/?pair=" + token));
    EXPECT_TRUE(let_in_without_asking(h, "/?pair=" + fresh));
}

TEST(CompanionPageLink, OnAllInterfacesTheLinkNamesTheMachinesAddress) {
    auto options = with_config_token(std::nullopt);
    // Copied out before `environment` is replaced, so the new hook can still write the file and
    // then change the address.
    const auto write_config = options.environment;
    options.environment = [write_config](AppEnvironment& env) {
        write_config(env);
        env.companion.address = "0.0.0.0";
        // Port 0 lets the system pick a free one, so the expected link is built from
        // companion_port().
        env.companion.port = 0;
    };
    AppHarness h(options);
    ASSERT_NE(listening_port(h), 0);
    const auto link = h.app->companion_page_link();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->address, "http://192.168.1.20:" + std::to_string(h.app->companion_port()));
}

TEST(CompanionPageLink, NoLinkWithoutTheCompanionOrANetwork) {
    AppHarness::Options off;
    off.environment = [](AppEnvironment& env) {
        std::filesystem::create_directories(env.config_location.dir);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the application loads it.
        std::ofstream(env.config_location.dir / "config.json")
            << R"({"wheel_circumference_mm": 2096, "use_kmh": true, "companion_enabled": false})";
    };
    AppHarness h(off);
    EXPECT_FALSE(h.app->companion_running());
    EXPECT_FALSE(h.app->companion_page_link());
    EXPECT_TRUE(h.app->config().companion_link_token.empty()) << "no secret made for nothing";

    auto no_network = with_config_token(std::nullopt);
    const auto write_config = no_network.environment;
    no_network.environment = [write_config](AppEnvironment& env) {
        write_config(env);
        env.companion.address = "0.0.0.0";
        env.companion.port = 0;
        // Has to come after write_config(), which sets a LAN address of its own.
        env.lan_address = [] { return std::string(); };
    };
    AppHarness offline(no_network);
    EXPECT_FALSE(offline.app->companion_page_link());
}

}  // namespace
}  // namespace pelmora::app
