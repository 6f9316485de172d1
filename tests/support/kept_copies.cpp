#include "support/kept_copies.hpp"

#include <string>

namespace pelmora::testing {

std::vector<std::filesystem::path> kept_copies(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".unreadable-";
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
    }
    return out;
}

}  // namespace pelmora::testing
