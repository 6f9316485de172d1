/*
 * Starts the script in a temporary folder, reads two ports from its ready words and builds URLs
 * from them. Files are handed over through the folder, so serving a new one needs no restart.
 */
#include "support/update/manifest_server.hpp"

#include <sstream>

namespace pelmora::testing {

ManifestServer::ManifestServer() : server_(TORVEL_MANIFEST_SERVER_SCRIPT, dir_.path()) {
    failure_ = server_.failure();
    std::istringstream words(server_.ready_words());
    // Order matters: the trusted port comes first. A single number also fails, since both must be
    // read.
    if (!failure_ && !(words >> trusted_port_ >> rogue_port_)) {
        failure_ = "manifest_server.py gave no ports";
    }
}

std::string ManifestServer::serve(std::string_view name, std::string_view body) {
    // The name "a.json" is written to www/a.json but requested as files/a.json.
    write_file(dir_ / "www" / std::string(name), body);
    return url("files/" + std::string(name));
}

std::string ManifestServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(trusted_port_) + "/" + std::string(path);
}

std::string ManifestServer::rogue_url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(rogue_port_) + "/" + std::string(path);
}

}  // namespace pelmora::testing
