/*
 * Checks how JSON text from a client becomes a ClientMessage, or nullopt when it is not
 * acceptable. Both tests are tables run through ClientMessage::from_json: one pairs a text with
 * the message it must give, the other lists texts that must give nothing. The expected values are
 * optionals too, so a refusal and a wrong message fail the same comparison, and the offending text
 * is printed.
 */
#include "companion/protocol.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmora::companion {
namespace {

std::optional<ClientMessage> command(CompanionAction action) {
    return ClientMessage{client::Command{action}};
}

// A default profile, health({}), is the expected result both for an empty data object and for one
// whose known fields are all null.
std::optional<ClientMessage> health(HealthProfile p) {
    return ClientMessage{client::ImportHealthProfile{p}};
}

// The tag may follow the other keys, so the parser cannot rely on having seen "type" before
// "action" or "data". Unknown keys are skipped, even with nested values. Height 65535 is the
// largest accepted here; the refusal test holds its neighbour 65536.
TEST(ClientMessageFromJson, ReadsEachMessageWithTheTagAnywhere) {
    struct Case {
        std::string text;
        std::optional<ClientMessage> expected;
    };
    const std::vector<Case> cases = {
        {R"({"type":"command","action":"pause"})", command(CompanionAction::Pause)},
        {R"({"type":"command","action":"resume"})", command(CompanionAction::Resume)},
        {R"({"type":"command","action":"stop"})", command(CompanionAction::Stop)},
        {R"({"type":"command","action":"skip_interval"})", command(CompanionAction::SkipInterval)},
        {R"({"action":"pause","type":"command"})", command(CompanionAction::Pause)},
        {R"(  {"action":"stop", "extra":[1,2,{}], "type":"command"}
)",
         command(CompanionAction::Stop)},
        {R"({"type":"request_sync"})", ClientMessage{client::RequestSync{}}},
        {R"({"type":"request_sync","extra":1})", ClientMessage{client::RequestSync{}}},
        {R"({"type":"import_health_profile","data":{}})", health({})},
        {R"({"data":{"weight_kg":72},"type":"import_health_profile"})",
         health({.weight_kg = 72.0f})},
        {R"({"type":"import_health_profile","data":{"birth_year":1985,"sex":"female",)"
         R"("weight_kg":61.5,"height_cm":168,"resting_hr_bpm":52,"steps":9000}})",
         health({1985, Sex::Female, 61.5f, 168, 52})},
        {R"({"type":"import_health_profile","data":{"birth_year":null,"sex":null,)"
         R"("weight_kg":null,"height_cm":null,"resting_hr_bpm":null}})",
         health({})},
        {R"({"type":"import_health_profile","data":{"sex":"other","height_cm":65535}})",
         health({.sex = Sex::Other, .height_cm = 65535})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientMessage::from_json(c.text), c.expected) << c.text;
    }
}

// Matching is strict in case and in type: "Pause" and "Male" fail, and 175.0 is refused for a
// height although it is whole. 1e300 is well-formed JSON but does not fit the float that holds the
// weight. A second object after a complete one spoils the whole text.
TEST(ClientMessageFromJson, RefusesWhatIsNotExactlyOneValidMessage) {
    const std::vector<std::string> invalid = {
        R"({"type":"command","action":"Pause"})",
        R"({"type":"command"})",
        R"({"type":"command","action":1})",
        R"({"type":"unknown"})",
        R"({"type":"Command","action":"pause"})",
        R"({"type":7,"action":"pause"})",
        R"({"action":"pause"})",
        R"({"type":null})",
        R"({"type":"import_health_profile"})",
        R"({"type":"import_health_profile","data":null})",
        R"({"type":"import_health_profile","data":[]})",
        R"({"type":"import_health_profile","data":{"birth_year":-1}})",
        R"({"type":"import_health_profile","data":{"height_cm":175.5}})",
        R"({"type":"import_health_profile","data":{"height_cm":175.0}})",
        R"({"type":"import_health_profile","data":{"height_cm":65536}})",
        R"({"type":"import_health_profile","data":{"resting_hr_bpm":"55"}})",
        R"({"type":"import_health_profile","data":{"weight_kg":"72"}})",
        R"({"type":"import_health_profile","data":{"weight_kg":1e300}})",
        R"({"type":"import_health_profile","data":{"sex":"Male"}})",
        R"({"type":"import_health_profile","data":{"sex":1}})",
        R"([{"type":"request_sync"}])",
        R"("request_sync")",
        R"({"type":"request_sync"} {"type":"request_sync"})",
        R"({"type":"request_sync")",
        "",
        "null",
        "\xff",
    };
    for (const auto& text : invalid) {
        EXPECT_EQ(ClientMessage::from_json(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace pelmora::companion
