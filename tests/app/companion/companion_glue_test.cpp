// The application and its companion link through a real server on loopback: what the phone
// sees and what its commands do.
#include "support/app_harness.hpp"
#include "support/ride_script.hpp"
#include "support/ws_client.hpp"

#include "core/local_date_time.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

// Drives the application over a WebSocket, with each test building its own AppHarness and, except
// where the companion is off, a Phone. Commands are acted on in a frame, so tests send, wait, run
// h.frame() and then read the replies, while a request_sync is answered with no frame in between.
// Ride states arrive on their own among the replies, so next_event() drops them and
// latest_ride_state() keeps nothing else. Both take messages off the same socket, so whatever one
// of them skips is gone for the other and the order of reads matters.
bool is_ride_state(const std::string& text) {
    return text.starts_with(R"({"type":"ride_state")");
}

struct Phone {
    std::unique_ptr<WsClient> ws;
    std::string hello;
    std::string snapshot;

    // The next message that is not the periodic ride state.
    std::optional<std::string> next_event(std::chrono::milliseconds within = 3s) {
        // The deadline is fixed up front and checked between short reads, so a steady flow of ride
        // states cannot stretch the wait.
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            auto text = ws->receive(50ms);
            if (text && !is_ride_state(*text)) return text;
        }
        // Tests that expect silence compare with this nullopt, and they spend the whole of
        // `within` to get it.
        return std::nullopt;
    }
    // The latest ride state among what has arrived over `span`.
    std::optional<std::string> latest_ride_state(std::chrono::milliseconds span = 600ms) {
        std::optional<std::string> last;
        // Messages come in order of arrival, so each ride state replaces an older one. Events that
        // arrive during the span are thrown away, so replies a test still needs must be read
        // first.
        for (auto& t : ws->receive_for(span))
            if (is_ride_state(t)) last = t;
        return last;
    }
};

Phone connect_phone(AppHarness& h) {
    // The port reads 0 until the server listens. 500 tries of 10 ms give it about five seconds.
    for (int i = 0; i < 500 && h.app->companion_port() == 0; ++i) std::this_thread::sleep_for(10ms);
    Phone phone;
    phone.ws = WsClient::connect(h.app->companion_port());
    // Returned with a null `ws`, which callers must check before they use the phone.
    if (!phone.ws) return phone;
    // The greeting and the snapshot are taken here, in the order they are sent. Left unread, they
    // would be the first things next_event() returns. A message that does not come becomes an
    // empty string, which fails the prefix checks.
    phone.hello = phone.ws->receive().value_or("");
    phone.snapshot = phone.ws->receive().value_or("");
    return phone;
}

// Sends the texts, waits for them to reach the application, then runs one frame.
void send_then_frame(AppHarness& h, Phone& phone, const std::vector<std::string>& texts) {
    // A failed ASSERT leaves this helper only; the calling test goes on.
    for (const auto& t : texts) ASSERT_TRUE(phone.ws->send(t));
    // Only one frame follows, so a text that arrives after this wait would not be handled by it,
    // and texts meant to share a frame would be split.
    std::this_thread::sleep_for(300ms);
    h.frame();
}

const std::string kPause = R"({"type":"command","action":"pause"})";
const std::string kResume = R"({"type":"command","action":"resume"})";
const std::string kStop = R"({"type":"command","action":"stop"})";

// The text goes in unescaped, so it must hold no quotes or backslashes. Replies are compared
// whole, which makes key order and spacing count as well.
std::string status(const std::string& text) {
    return R"({"type":"status","message":")" + text + R"("})";
}

TEST(CompanionGlue, WithTheCompanionOffAtStartThereIsNoServer) {
    AppHarness h({.environment =
                      [](app::AppEnvironment& env) {
                          // The hook changes the saved configuration before the application
                          // exists, so the switch is already off when the application loads it.
                          auto config = storage::AppConfig::load(env.config_location);
                          config.companion_enabled = false;
                          config.save(env.config_location);
                      },
                  .before_app = {}});
    EXPECT_FALSE(h.app->companion_running());
    h.frame();
    // Gives a server started by mistake the time to open its port before the check.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(h.app->companion_port(), 0);
}

TEST(CompanionGlue, ThePhoneGetsTheRidersAndTheStateRightAfterStart) {
    AppHarness h;
    ASSERT_TRUE(h.app->companion_running());
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    // The prefix stops at the opening quote of the host name, since the name differs between
    // machines.
    EXPECT_TRUE(phone.hello.starts_with(R"({"type":"hello","version":1,"host_name":")"));
    const auto& rider = h.app->config().active_profile();
    EXPECT_TRUE(phone.snapshot.starts_with(R"({"type":"sync","data":{"active_profile_id":")" +
                                           rider.id + R"(","profiles":[{"id":")" + rider.id));
    const auto state = phone.latest_ride_state();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->starts_with(
        R"({"type":"ride_state","state":{"screen":"welcome","session_active":false,)"));
    // Without a zone both keys are still sent, as null, instead of being left out.
    EXPECT_NE(state->find(R"("hr_zone":null,"hr_zone_name":null)"), std::string::npos);
}

TEST(CompanionGlue, APauseWithoutARideChangesNothingAndGetsNoReply) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    send_then_frame(h, phone, {kPause});
    EXPECT_FALSE(h.app->session_paused());
    EXPECT_EQ(phone.next_event(700ms), std::nullopt);
}

TEST(CompanionGlue, TwoCommandsInOneFrameAreAppliedInOrderEachWithItsReply) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    // A ride has to be running, because a pause without one gets no reply.
    h.app->start_free_ride();
    ride_for(h, 2s);
    send_then_frame(h, phone, {kPause, kResume});
    EXPECT_TRUE(h.app->session_active());
    EXPECT_FALSE(h.app->session_paused());
    // An active, unpaused ride is also what two lost commands would leave behind. The two replies,
    // in this order, show that both were applied.
    EXPECT_EQ(phone.next_event(), status("Ride paused"));
    EXPECT_EQ(phone.next_event(), status("Ride resumed"));
    // The companion's pause leaves the trainer alone.
    for (const auto& c : control_in(h.take_commands())) {
        EXPECT_FALSE(std::holds_alternative<devices::command::Stop>(c));
    }
}

TEST(CompanionGlue, AShortRideStoppedFromThePhoneIsNotStored) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    h.app->start_free_ride();
    // 20 seconds is too short for a ride to be stored; the 40 seconds of the next test are enough.
    ride_for(h, 20s);
    send_then_frame(h, phone, {kStop});
    EXPECT_FALSE(h.app->session_active());
    EXPECT_TRUE(h.app->rides().empty());
    // This is the first event after the stop, so no ride_added came before it.
    EXPECT_EQ(phone.next_event(), status("Ride stopped"));
    // A second stop finds no ride: no reply.
    send_then_frame(h, phone, {kStop});
    EXPECT_EQ(phone.next_event(700ms), std::nullopt);
}

TEST(CompanionGlue, AStoredRideIsAnnouncedThenPartOfTheSnapshot) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    h.app->start_free_ride();
    ride_for(h, 40s);
    send_then_frame(h, phone, {kStop});
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(h.app->rides().size(), 1u);
    const std::string id = h.app->rides().front().id;
    const auto added = phone.next_event();
    ASSERT_TRUE(added);
    // The quote after the id makes the match exact, so a longer id that starts the same way does
    // not pass.
    EXPECT_TRUE(added->starts_with(R"({"type":"ride_added","record":{"id":")" + id + "\""));
    EXPECT_EQ(phone.next_event(), status("Ride stopped"));
    ASSERT_TRUE(phone.ws->send(R"({"type":"request_sync"})"));
    const auto sync = phone.next_event();
    ASSERT_TRUE(sync);
    EXPECT_NE(sync->find(R"("rides":[{"id":")" + id + "\""), std::string::npos);
}

TEST(CompanionGlue, TheSnapshotFollowsTheRiders) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    h.app->add_rider();
    // No frame runs between the change and this request, so the snapshot must be current as soon
    // as add_rider() returns.
    ASSERT_TRUE(phone.ws->send(R"({"type":"request_sync"})"));
    auto sync = phone.next_event();
    ASSERT_TRUE(sync);
    EXPECT_NE(sync->find(R"("name":"Rider 2")"), std::string::npos);
    EXPECT_NE(sync->find(R"("active_profile_id":")" + h.app->config().active_profile_id),
              std::string::npos);

    const std::string first = h.app->config().profiles.front().id;
    h.app->switch_rider(first);
    ASSERT_TRUE(phone.ws->send(R"({"type":"request_sync"})"));
    sync = phone.next_event();
    ASSERT_TRUE(sync);
    EXPECT_NE(sync->find(R"("active_profile_id":")" + first), std::string::npos);
}

TEST(CompanionGlue, EditsOnTheProfilePageArePublishedWhenItIsLeft) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    h.app->go_to(app::Page::profile);
    h.frame();
    h.edit_rider([&](storage::RiderProfile& r) { r.name = "Renamed"; });
    h.frame();
    ASSERT_TRUE(phone.ws->send(R"({"type":"request_sync"})"));
    auto sync = phone.next_event();
    ASSERT_TRUE(sync);
    // The edit is already in the rider's profile and a frame has passed, yet the snapshot must not
    // carry the new name while the page is open.
    EXPECT_EQ(sync->find(R"("name":"Renamed")"), std::string::npos) << "published too early";

    h.app->go_to(app::Page::home);
    h.frame();
    ASSERT_TRUE(phone.ws->send(R"({"type":"request_sync"})"));
    sync = phone.next_event();
    ASSERT_TRUE(sync);
    EXPECT_NE(sync->find(R"("name":"Renamed")"), std::string::npos);
}

TEST(CompanionGlue, HealthProfileFromThePhone) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    // Taken from the harness's clock, so the rider is 40 whatever day the test runs.
    const auto year = *core::local_year_at(h.wall_now);
    h.edit_rider([&](storage::RiderProfile& rider) {
        rider.birth_year = static_cast<std::uint16_t>(year - 40);
        rider.max_hr_bpm.reset();
    });

    send_then_frame(h, phone, {R"({"type":"import_health_profile","data":{"resting_hr_bpm":55}})"});
    EXPECT_EQ(phone.next_event(), status("Profile updated from iPhone Health"));
    // The phone sent a resting rate only. With the maximum cleared above, the import fills one in,
    // here 153 at age 40.
    EXPECT_EQ(h.app->config().active_profile().max_hr_bpm, std::optional<std::uint16_t>(153));
    // Read back from disk to show that the import was saved too.
    EXPECT_EQ(storage::AppConfig::load(h.app->config_location()).active_profile().max_hr_bpm,
              std::optional<std::uint16_t>(153));

    h.edit_rider([&](storage::RiderProfile& r) { r.max_hr_bpm = 185; });
    // Imports in a row are one edit: the last counts, and each asker hears how it went.
    send_then_frame(
        h, phone,
        {R"({"type":"import_health_profile","data":{"weight_kg":60}})",
         R"({"type":"import_health_profile","data":{"weight_kg":250,"height_cm":100}})"});
    EXPECT_EQ(phone.next_event(), status("Profile updated from iPhone Health"));
    EXPECT_EQ(phone.next_event(), status("Profile updated from iPhone Health"));
    EXPECT_EQ(h.app->config().active_profile().max_hr_bpm, std::optional<std::uint16_t>(185));
    // 250 kg is cut to 200 and 100 cm raised to 120. The 60 kg sent first leaves no trace, and the
    // maximum of 185 stays because neither import touches it.
    EXPECT_EQ(h.app->config().active_profile().weight_kg, 200.0f);
    EXPECT_EQ(h.app->config().active_profile().height_cm, 120);
    send_then_frame(h, phone,
                    {R"({"type":"import_health_profile","data":{"weight_kg":60}})",
                     R"({"type":"import_health_profile","data":{}})"});
    // The last import counts even when it is empty: the 60 kg before it is dropped, both askers
    // get the same answer and the weight stays at 200.
    EXPECT_EQ(phone.next_event(), status("No usable Health profile data received from iPhone"));
    EXPECT_EQ(phone.next_event(), status("No usable Health profile data received from iPhone"));
    EXPECT_EQ(h.app->config().active_profile().weight_kg, 200.0f);
}

TEST(CompanionGlue, AnImpossibleHealthProfileFromThePhoneIsIgnoredWhole) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    // A copy, not a reference, or the comparison below would set the profile against itself.
    const storage::RiderProfile before = h.app->config().active_profile();
    send_then_frame(
        h, phone,
        {R"({"type":"import_health_profile","data":{"birth_year":65535,"weight_kg":80}})",
         R"({"type":"import_health_profile","data":{"birth_year":1899}})",
         R"({"type":"import_health_profile","data":{"weight_kg":0,"height_cm":180}})",
         R"({"type":"import_health_profile","data":{"weight_kg":-3}})",
         R"({"type":"import_health_profile","data":{"height_cm":0}})"});
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(phone.next_event(), status("Ignored a profile import with impossible values"));
    }
    // Comparing the whole profile shows that the usable 80 kg and 180 cm, sent beside impossible
    // values, were not taken either.
    EXPECT_EQ(h.app->config().active_profile(), before);
    EXPECT_EQ(h.app->ui().status_message, "Ignored a profile import with impossible values");

    // Unlikely but possible values are still taken, within the profile page's ranges.
    send_then_frame(
        h, phone,
        {R"({"type":"import_health_profile","data":{"birth_year":1901,"weight_kg":0.5}})"});
    EXPECT_EQ(phone.next_event(), status("Profile updated from iPhone Health"));
    // 1901 is accepted where 1899 was refused, then raised to 1940; 0.5 kg becomes 30 in the same
    // way.
    EXPECT_EQ(h.app->config().active_profile().birth_year, std::optional<std::uint16_t>(1940));
    EXPECT_EQ(h.app->config().active_profile().weight_kg, 30.0f);
}

TEST(CompanionGlue, TheLastWorkoutStaysNamedAfterTheRide) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    set_up_rider(h, 200, {make_workout("Short Steps", {{30, 0.5f, 0.5f}, {30, 0.6f, 0.6f}})});
    h.app->select_workout(0);
    h.app->start_workout_ride();
    ride_for(h, 10s);
    auto state = phone.latest_ride_state();
    ASSERT_TRUE(state);
    // 10 of the first step's 30 seconds are ridden, which leaves 20.
    EXPECT_NE(state->find(R"("workout_name":"Short Steps","workout_segment":"Steady",)"
                          R"("workout_segment_remaining_secs":20,)"),
              std::string::npos)
        << *state;
    // 70 seconds in all, past the 60 of the two steps, so the workout ends the ride without a stop
    // command.
    ride_for(h, 60s);
    EXPECT_FALSE(h.app->session_active());
    h.frame();
    state = phone.latest_ride_state();
    ASSERT_TRUE(state);
    EXPECT_NE(state->find(R"("screen":"welcome")"), std::string::npos);
    // The name outlives the ride, but the segment goes back to null.
    EXPECT_NE(state->find(R"("workout_name":"Short Steps","workout_segment":null,)"),
              std::string::npos)
        << *state;
}

// After a skip the phone shows riding time as ridden and the segment the workout stands in.
TEST(CompanionGlue, ASkipMovesTheSegmentButNotTheRidingTime) {
    AppHarness h;
    auto phone = connect_phone(h);
    ASSERT_TRUE(phone.ws);
    set_up_rider(h, 200,
                 {make_workout("Three", {{30, 0.5f, 0.5f}, {45, 0.6f, 0.6f}, {30, 0.5f, 0.5f}})});
    h.app->select_workout(0);
    h.app->start_workout_ride();
    ride_for(h, 10s);
    h.app->skip_interval();
    ride_for(h, 5s);
    const auto state = phone.latest_ride_state();
    ASSERT_TRUE(state);
    // 10 seconds before the skip and 5 after it. Counting the 20 skipped seconds as well would
    // give 35.
    EXPECT_NE(state->find(R"("elapsed_secs":15,)"), std::string::npos) << *state;
    // The skip lands at the start of the 45 second step, and 5 seconds of riding leave 40.
    EXPECT_NE(state->find(R"("workout_segment_remaining_secs":40,)"), std::string::npos) << *state;
}

}  // namespace
}  // namespace pelmora::testing
