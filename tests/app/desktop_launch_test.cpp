// "Open Ride File": the file shown selected by a file manager that offers it, its folder
// opened when none does; the file's address cannot be read as anything but one path.
#include "app/desktop_launch.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;

// A stand-in program that writes its arguments, one a line, to `log` and exits with `status`.
void fake_program(const std::filesystem::path& dir, const std::string& name,
                  const std::filesystem::path& log, int status) {
    const auto path = dir / name;
    testing::write_file(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                                  log.string() + ".tmp'\nmv '" + log.string() + ".tmp' '" +
                                  log.string() + "'\nexit " + std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
}

// The log's lines, once the program has written them (within `limit`), else nothing.
std::optional<std::string> wait_for(const std::filesystem::path& log,
                                    std::chrono::milliseconds limit = 5s) {
    for (auto waited = 0ms; waited < limit; waited += 10ms) {
        if (std::filesystem::exists(log)) {
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(ShowFileInFolder, AskedOfTheFileManagerElseTheFolderIsOpened) {
    const struct {
        const char* name;
        bool has_dbus_send;
        int dbus_status;
        bool folder_opened;
    } cases[] = {
        {"the file manager shows it", true, 0, false},
        {"no file manager answers", true, 1, true},
        {"no dbus-send", false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const auto bin = dir / "bin";
        std::filesystem::create_directories(bin);
        if (c.has_dbus_send) fake_program(bin, "dbus-send", dir / "dbus.log", c.dbus_status);
        fake_program(bin, "xdg-open", dir / "xdg.log", 0);
        const auto file = dir / "rides" / "2026-12-16_0710_Sweet Spot, 3x10.fit";
        ASSERT_EQ(show_file_in_folder(file, bin.string()), std::nullopt);
        if (c.has_dbus_send) {
            const auto args = wait_for(dir / "dbus.log");
            ASSERT_TRUE(args);
            EXPECT_NE(args->find("org.freedesktop.FileManager1.ShowItems\n"), std::string::npos);
            EXPECT_NE(args->find("\narray:string:" + file_uri(file) + "\n"), std::string::npos);
        }
        // A fallback that is not due would have come right after dbus-send ended.
        const auto opened = wait_for(dir / "xdg.log", c.folder_opened ? 5000ms : 300ms);
        EXPECT_EQ(opened.has_value(), c.folder_opened);
        if (opened) {
            EXPECT_EQ(*opened, (dir / "rides").string() + "\n");
        }
    }
}

TEST(ShowFileInFolder, TheAddressIsOnePlainPath) {
    EXPECT_EQ(file_uri("/home/ana/rides/a b,c'\"d\u00e9.fit"),
              "file:///home/ana/rides/a%20b%2Cc%27%22d%C3%A9.fit");
    EXPECT_EQ(file_uri("/x/Ride_1-2.fit~"), "file:///x/Ride_1-2.fit~");
}

}  // namespace
}  // namespace pelmora::app
