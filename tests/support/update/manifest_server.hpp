// Two HTTPS servers on loopback for the update check (manifest_server.py): one whose
// certificate a test CA signed (`ca_file`), one signed by an unrelated CA. Manifests are
// files the test writes; other paths answer a status, redirect, wait or send 2 MiB. The
// process ends with this object (its standard input closes, then it is stopped by its pid).
#pragma once

#include "support/script_server.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::testing {

class ManifestServer {
  public:
    ManifestServer();
    ManifestServer(const ManifestServer&) = delete;
    ManifestServer& operator=(const ManifestServer&) = delete;

    // Why the servers could not be started, if they could not.
    const std::optional<std::string>& failure() const { return failure_; }

    // Serves `body` at /files/NAME and returns its URL.
    std::string serve(std::string_view name, std::string_view body);
    // https://127.0.0.1:PORT/PATH on the trusted server (PATH without its leading slash).
    std::string url(std::string_view path) const;
    // The same on the server whose CA is not `ca_file`.
    std::string rogue_url(std::string_view path) const;
    std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }

  private:
    TempDir dir_;
    ScriptServer server_;
    std::optional<std::string> failure_;
    int trusted_port_ = 0;
    int rogue_port_ = 0;
};

}  // namespace pelmora::testing
