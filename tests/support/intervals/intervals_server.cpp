/*
 * Trades files with a server script through a temporary directory: answers go out in one JSON
 * file, and each request comes back in its own.
 */
#include "support/intervals/intervals_server.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace pelmora::testing {

IntervalsServer::IntervalsServer() : server_(TORVEL_INTERVALS_SERVER_SCRIPT, dir_.path()) {
    failure_ = server_.failure();
    std::istringstream words(server_.ready_words());
    // The port is the first word the script reports; an earlier failure is kept, not overwritten.
    if (!failure_ && !(words >> port_)) failure_ = "intervals_server.py gave no port";
}

void IntervalsServer::answer(const nlohmann::json& answers) {
    write_file(dir_ / "answers.json", answers.dump());
}

std::vector<nlohmann::json> IntervalsServer::requests() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a missing folder gives an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "requests", ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory order is unspecified, so the file names have to carry the order of arrival.
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> out;
    for (const auto& file : files) {
        out.push_back(nlohmann::json::parse(file_bytes(file), nullptr, false));
    }
    return out;
}

nlohmann::json ok_answer(const nlohmann::json& body) {
    // The body travels as a string inside the answer, hence the separate dump.
    return {{"status", 200}, {"body", body.dump()}};
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

}  // namespace pelmora::testing
