// Opening a download link: a stand-in xdg-open on the search path records its arguments.
#include "update/update_check.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace pelmora::update {
namespace {

using testing::TempDir;

// Each test gets its own directory holding an executable script in place of the real launcher. The
// script writes its arguments first and creates the done file last, so once done exists the
// argument file is complete. Nothing removes done, so arguments() can wait only for the first
// launch within a test.
class DownloadLink : public ::testing::Test {
  protected:
    void SetUp() override {
        // One line per argument, written when the program runs; "done" once it is through.
        testing::write_file(dir_ / "bin" / "xdg-open",
                            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                (dir_ / "args").string() + "\"\ntouch \"" +
                                (dir_ / "done").string() + "\"\n");
        ::chmod((dir_ / "bin" / "xdg-open").c_str(), 0755);
    }

    // The missing directory comes first so that the lookup has to carry on past an entry that
    // holds no launcher.
    std::string search_path() const { return "/nonexistent:" + (dir_ / "bin").string(); }

    // What the stand-in was given, once it has run (it is not waited for).
    std::string arguments() const {
        // Waits in steps of 25 ms, 200 at the most, so a launcher that never runs costs about 5 s
        // and does not hang the test.
        for (int i = 0; i < 200 && !std::filesystem::exists(dir_ / "done"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return std::filesystem::exists(dir_ / "done") ? testing::read_file(dir_ / "args")
                                                      : "(never ran)";
    }

    TempDir dir_;
};

TEST_F(DownloadLink, HandsTheUrlOverAsOneArgumentWithoutAShell) {
    // A shell would cut this link at the ampersand and semicolon and run the commands inside it.
    // The script prints one line per argument, so getting the link back unchanged on a single line
    // shows that it arrived whole.
    const std::string plain = "https://example.test/t.deb?a=1&b=$(touch${IFS}x);echo`id`|cat";
    EXPECT_EQ(open_download_url(plain, search_path()), std::nullopt);
    EXPECT_EQ(arguments(), plain + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
}

TEST_F(DownloadLink, OpensHttpAndHttpsLinksOnly) {
    // The scheme is matched without regard to case, and the link is passed on as written, not
    // lowercased.
    EXPECT_EQ(open_download_url("HTTP://example.test/a", search_path()), std::nullopt);
    EXPECT_EQ(arguments(), "HTTP://example.test/a\n");
    // The scheme is not enough by itself: a link with nothing between the slashes and the path
    // names no host, and blanks or line breaks are refused even when scheme and host are fine.
    const struct {
        const char* url;
        const char* error;
    } refused[] = {
        {"file:///etc/passwd",
         "Could not open download link (only http and https links are opened)"},
        {"javascript:alert(1)",
         "Could not open download link (only http and https links are opened)"},
        {"ftp://example.test/a",
         "Could not open download link (only http and https links are opened)"},
        {"", "Could not open download link (only http and https links are opened)"},
        {"--help", "Could not open download link (only http and https links are opened)"},
        {"https://", "Could not open download link (the link names no host)"},
        {"https:///etc/passwd", "Could not open download link (the link names no host)"},
        {"https://example.test/a b",
         "Could not open download link (the link contains spaces or control characters)"},
        {"https://example.test/a\nb",
         "Could not open download link (the link contains spaces or control characters)"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(open_download_url(r.url, search_path()), r.error) << r.url;
}

TEST_F(DownloadLink, AMissingBrowserLauncherIsReported) {
    EXPECT_EQ(open_download_url("https://example.test/a", "/nonexistent"),
              "Could not open download link (xdg-open not found)");
}

TEST_F(DownloadLink, ALauncherThatCannotStartIsReported) {
    // The file exists and is made executable, so the lookup finds it, but the system cannot start
    // it because its interpreter is missing. That failure has to reach the caller even though a
    // launcher that does start is not waited for.
    testing::write_file(dir_ / "broken" / "xdg-open", "#!/nonexistent/interpreter\n");
    ::chmod((dir_ / "broken" / "xdg-open").c_str(), 0755);
    // Only the broken directory is searched, since the working script in bin would otherwise be a
    // candidate.
    const auto error = open_download_url("https://example.test/a", (dir_ / "broken").string());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with("Could not open download link (xdg-open: ")) << *error;
}

}  // namespace
}  // namespace pelmora::update
