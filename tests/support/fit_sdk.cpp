/*
 * Has node decode a FIT file with a script from the test tree and parses the JSON it prints.
 */
#include "support/fit_sdk.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace pelmora::testing {

nlohmann::json decode_with_fit_sdk(const std::filesystem::path& file) {
    const std::filesystem::path sdk =
        std::filesystem::path(TORVEL_SOURCE_DIR) / ".cache/fitsdk/package";
    if (!std::filesystem::exists(sdk / "src/index.js")) {
        ADD_FAILURE() << "the FIT SDK decoder is missing: run scripts/setup.sh test";
        return nlohmann::json::object();
    }
    // The single quotes keep a path with spaces together as one argument.
    const std::string command = "node '" TORVEL_SOURCE_DIR "/tests/storage/fit/decode_fit.mjs' '" +
                                sdk.string() + "' '" + file.string() + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    // Empty or malformed output, as when the pipe cannot be opened, gives a discarded JSON value
    // instead of throwing.
    return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace pelmora::testing
