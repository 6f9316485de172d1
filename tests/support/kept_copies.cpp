/*
 * Finds copies by matching the start of their names, and occupies or frees the names a copy could
 * take. Blocking and unblocking derive their names from the same list, so both calls need the same
 * file and stamp.
 */
#include "support/kept_copies.hpp"

#include <string>

namespace pelmora::testing {

std::vector<std::filesystem::path> kept_copies(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".unreadable-";
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        // The stamp is not part of the prefix, so copies of any stamp match, in whatever order the
        // directory yields them.
        if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
    }
    return out;
}

namespace {

std::vector<std::filesystem::path> copy_names(const std::filesystem::path& file,
                                              const std::string& stamp) {
    const std::string base = file.filename().string() + ".unreadable-" + stamp;
    std::vector<std::filesystem::path> out{file.parent_path() / base};
    // The plain name counts as the first attempt, so numbering starts at 2: base, base-2, up to
    // base-100, 100 names in all.
    for (int attempt = 2; attempt <= 100; ++attempt) {
        out.push_back(file.parent_path() / (base + "-" + std::to_string(attempt)));
    }
    return out;
}

}  // namespace

void block_kept_copy_names(const std::filesystem::path& file, const std::string& stamp) {
    for (const auto& name : copy_names(file, stamp)) std::filesystem::create_directories(name);
}

void unblock_kept_copy_names(const std::filesystem::path& file, const std::string& stamp) {
    // Only the blocking folders: a real copy at one of these names stays.
    for (const auto& name : copy_names(file, stamp)) {
        // remove takes away only an empty folder and throws if something was put inside.
        if (std::filesystem::is_directory(name)) std::filesystem::remove(name);
    }
}

}  // namespace pelmora::testing
