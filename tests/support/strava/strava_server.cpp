/*
 * Runs the server script in a temporary folder and exchanges files with it there: answers go in as
 * one JSON file, requests come back as one file each. The folder is declared before the server, so
 * it exists when the script starts and is removed only after the script has ended. The free
 * functions build answers whose body is itself JSON text.
 */
#include "support/strava/strava_server.hpp"

#include "support/intervals/intervals_server.hpp"

#include <algorithm>
#include <sstream>

namespace pelmora::testing {

StravaServer::StravaServer() : server_(TORVEL_STRAVA_SERVER_SCRIPT, dir_.path()) {
    failure_ = server_.failure();
    std::istringstream words(server_.ready_words());
    // A start failure keeps its own reason; the port is read only when there was none.
    if (!failure_ && !(words >> port_)) failure_ = "strava_server.py gave no port";
}

void StravaServer::answer(const nlohmann::json& answers) {
    // Replaces the whole file, so routes set by an earlier call must be given again.
    write_file(dir_ / "answers.json", answers.dump());
}

std::vector<nlohmann::json> StravaServer::requests() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "requests", ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory order is unspecified; oldest first relies on the script's file names sorting by
    // arrival.
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> out;
    for (const auto& file : files) {
        // With exceptions off, text that does not parse becomes a discarded value and still takes
        // its place in the list.
        out.push_back(nlohmann::json::parse(file_bytes(file), nullptr, false));
    }
    return out;
}

nlohmann::json strava_token_answer(const std::string& access, const std::string& refresh,
                                   std::int64_t expires_at, bool athlete) {
    nlohmann::json body = {{"token_type", "Bearer"},
                           {"expires_at", expires_at},
                           {"expires_in", 21600},
                           {"refresh_token", refresh},
                           {"access_token", access}};
    if (athlete) {
        body["athlete"] = {{"id", 134815},
                           {"username", "marianne_t"},
                           {"firstname", "Marianne"},
                           {"lastname", "Teutenberg"},
                           {"city", "Leipzig"}};
    }
    return {{"status", 200}, {"body", body.dump()}};
}

nlohmann::json strava_upload_answer(std::int64_t id, std::optional<std::int64_t> activity_id,
                                    std::optional<std::string> error, int status) {
    const char* words = "Your activity is still being processed.";
    if (activity_id) words = "Your activity is ready.";
    // Tested last, so an error decides the wording even when an activity id is given too; the body
    // then still carries both.
    if (error) words = "There was an error processing your activity.";
    // A missing error or activity id is written as null, so the keys are present in each answer.
    const nlohmann::json body = {
        {"id", id},
        {"id_str", std::to_string(id)},
        {"external_id", "ride.fit"},
        {"error", error ? nlohmann::json(*error) : nlohmann::json(nullptr)},
        {"status", words},
        {"activity_id", activity_id ? nlohmann::json(*activity_id) : nlohmann::json(nullptr)}};
    return {{"status", status}, {"body", body.dump()}};
}

}  // namespace pelmora::testing
