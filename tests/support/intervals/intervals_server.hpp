// The intervals.icu API played on loopback by intervals_server.py, with a CA made for the
// test: the test sets the answers per route and reads back every request as it came. The
// process ends with this object.
#pragma once

#include "support/script_server.hpp"
#include "support/temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::testing {

class IntervalsServer {
  public:
    IntervalsServer();
    IntervalsServer(const IntervalsServer&) = delete;
    IntervalsServer& operator=(const IntervalsServer&) = delete;

    const std::optional<std::string>& failure() const { return failure_; }

    // The answers of each route ("athlete", "upload", "events"), used in order, the last one
    // repeating: {"status", "body", "headers": [[name, value]], "delay", "drop"}.
    void answer(const nlohmann::json& answers);
    // Every request so far, oldest first: {"method", "path", "query", "headers", "parts"}.
    std::vector<nlohmann::json> requests() const;

    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }

  private:
    TempDir dir_;
    ScriptServer server_;
    std::optional<std::string> failure_;
    int port_ = 0;
};

// A 200 answer with this body.
nlohmann::json ok_answer(const nlohmann::json& body);
// The bytes of a file.
std::string file_bytes(const std::filesystem::path& path);

}  // namespace pelmora::testing
