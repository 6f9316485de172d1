// The model's ride-log operations: the ride page, progress and its FTP, CP and W′
// suggestions, and the ride files' folder. Main thread.
#include "app/pelmora_app.hpp"

#include "core/local_date_time.hpp"
#include "storage/private_files.hpp"
#include "storage/ride_files.hpp"

namespace pelmora::app {

// The page changes only if the log could open the ride; otherwise the rider stays where they are.
void PelmoraApp::open_ride(const std::string& ride_id) {
    if (log_.open(ride_id)) go_to(Page::ride_detail);
}

void PelmoraApp::close_ride() {
    log_.close();
    go_to(Page::history);
}

const Progress& PelmoraApp::progress() {
    const core::LocalDateTime now = core::to_local(env_.wall_now());
    // The offset is added before rounding down to a day, so 23:30 UTC at an offset of 3600 s
    // counts as the next day.
    const auto today =
        std::chrono::floor<std::chrono::days>(now.instant + std::chrono::seconds(now.offset_secs));
    return log_.progress(riders_.active(), today);
}

void PelmoraApp::use_suggested_ftp() {
    // Asks for the progress again instead of taking a number from the page; with no suggestion the
    // profile stays untouched and unsaved.
    const auto& suggestion = progress().ftp;
    if (!suggestion) return;
    riders_.set_ftp(suggestion->ftp);
    save_profile();
}

void PelmoraApp::use_suggested_critical_power() {
    const auto& suggestion = progress().cp_suggestion;
    if (!suggestion) return;
    riders_.set_critical_power(*suggestion);
    save_profile();
}

std::filesystem::path PelmoraApp::ride_files_folder() const {
    return storage::rides_folder(env_.config_location);
}

void PelmoraApp::open_ride_files_folder() {
    const auto folder = ride_files_folder();
    // Passed so that a failed create doesn't throw; opening the folder is tried either way.
    std::error_code ec;
    storage::create_private_directories(folder, ec);
    if (auto error = env_.open_folder ? env_.open_folder(folder) : std::nullopt) {
        show_status("Could not open folder (" + *error + ")");
    }
}

// Falls back to opening the folder when no ride is open, the ride names no file, or the file is no
// longer there.
void PelmoraApp::show_ride_file() {
    const auto& detail = log_.detail();
    if (!detail || detail->file.empty()) return open_ride_files_folder();
    const auto file = ride_files_folder() / detail->file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return open_ride_files_folder();
    // A platform without `show_file` counts as no error, so nothing happens and no message
    // appears.
    if (auto error = env_.show_file ? env_.show_file(file) : std::nullopt) {
        show_status("Could not open folder (" + *error + ")");
    }
}

}  // namespace pelmora::app
