// Opening a release's download link in the rider's browser (xdg-open on Linux).
#include "update/update_check.hpp"

#include "core/process.hpp"

#include <algorithm>

namespace pelmora::update {
namespace {

constexpr const char* kOpener = "xdg-open";

std::string failed(std::string_view why) {
    return "Could not open download link (" + std::string(why) + ")";
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
}

// Only web links: a manifest must not make us open a local file or another handler.
std::optional<std::string> refuse(std::string_view url) {
    std::string_view rest;
    if (starts_with_ignoring_case(url, "https://")) {
        rest = url.substr(8);
    } else if (starts_with_ignoring_case(url, "http://")) {
        rest = url.substr(7);
    } else {
        return failed("only http and https links are opened");
    }
    if (rest.empty() || rest.front() == '/') return failed("the link names no host");
    if (std::any_of(url.begin(), url.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ';
        })) {
        return failed("the link contains spaces or control characters");
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> open_download_url(const std::string& url,
                                             const std::string& search_path) {
    if (auto refused = refuse(url)) return refused;
    const auto opener = core::find_on_path(kOpener, search_path);
    if (!opener) return failed(std::string(kOpener) + " not found");
    // The URL is one argument of the program itself: no shell ever reads it.
    if (auto why = core::spawn_detached(*opener, url)) {
        return failed(std::string(kOpener) + ": " + *why);
    }
    return std::nullopt;
}

}  // namespace pelmora::update
