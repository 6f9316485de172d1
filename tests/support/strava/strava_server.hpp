// Strava's OAuth and upload API played on loopback by strava_server.py, with a CA made for the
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

class StravaServer {
  public:
    StravaServer();
    StravaServer(const StravaServer&) = delete;
    StravaServer& operator=(const StravaServer&) = delete;

    const std::optional<std::string>& failure() const { return failure_; }

    // The answers of each route ("token", "upload", "status"), used in order, the last one
    // repeating: {"status", "body", "headers": [[name, value]], "delay", "drop"}.
    void answer(const nlohmann::json& answers);
    // Every request so far, oldest first: {"method", "path", "query", "headers", "form",
    // "parts"}.
    std::vector<nlohmann::json> requests() const;

    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }

  private:
    TempDir dir_;
    ScriptServer server_;
    std::optional<std::string> failure_;
    int port_ = 0;
};

// A token answer as Strava documents it, with the athlete when `athlete` is set.
nlohmann::json strava_token_answer(const std::string& access, const std::string& refresh,
                                   std::int64_t expires_at, bool athlete);
// An upload's state as Strava documents it: {id, id_str, external_id, error, status,
// activity_id}.
nlohmann::json strava_upload_answer(std::int64_t id, std::optional<std::int64_t> activity_id,
                                    std::optional<std::string> error, int status = 200);

}  // namespace pelmora::testing
