/*
 * Opens folders and links through desktop programs found on a given search path, and returns an
 * error text when nothing could be started. show_file_in_folder first asks the file manager over
 * D-Bus, with the file encoded by file_uri, and falls back to launch_detached with xdg-open on the
 * parent folder.
 */
#include "app/desktop_launch.hpp"

#include "core/logging.hpp"
#include "core/process.hpp"

#include <fmt/format.h>

namespace pelmora::app {

std::optional<std::string> launch_detached(const std::string& program, const std::string& target,
                                           const std::string& search_path) {
    const auto exe = core::find_on_path(program, search_path);
    if (!exe) return program + " was not found";
    return core::spawn_detached(*exe, target);
}

std::string file_uri(const std::filesystem::path& file) {
    std::string out = "file://";
    for (const char c : std::filesystem::absolute(file).string()) {
        // A plain char may be negative for bytes above 127, so the byte is made unsigned before it
        // is compared and printed.
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        // Commas too: dbus-send splits an array argument at them.
        if (plain) {
            out.push_back(c);
        } else {
            // Works byte by byte: a space becomes %20, and a UTF-8 "é" becomes %C3%A9.
            out += fmt::format("%{:02X}", u);
        }
    }
    return out;
}

std::optional<std::string> show_file_in_folder(const std::filesystem::path& file,
                                               const std::string& search_path) {
    const std::string folder = std::filesystem::absolute(file).parent_path().string();
    const auto dbus_send = core::find_on_path("dbus-send", search_path);
    // Without dbus-send the folder is opened directly, and the caller gets that start's error, if
    // any.
    if (!dbus_send) return launch_detached("xdg-open", folder, search_path);
    // A desktop without the interface answers with an error, and dbus-send then exits with
    // a failure: the folder is opened instead.
    return core::spawn_detached(
        *dbus_send,
        {"--session", "--print-reply", "--reply-timeout=5000",
         "--dest=org.freedesktop.FileManager1", "--type=method_call",
         "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
         "array:string:" + file_uri(file), "string:"},
        [folder, search_path](bool shown) {
            // Can run after the function has returned, so it holds its own copies of the folder
            // and search path.
            if (shown) return;
            // The caller already has its answer by now, so a failure here can only be logged.
            if (auto error = launch_detached("xdg-open", folder, search_path)) {
                logging::warn("pelmora::app::desktop", "Could not open folder ({})", *error);
            }
        });
}

}  // namespace pelmora::app
