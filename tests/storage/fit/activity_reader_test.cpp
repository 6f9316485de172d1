// Reading FIT activities back: files written by the FIT SDK's own encoder (as another device
// would), our own files, byte layouts the SDK does not write (big-endian fields, compressed
// timestamps, developer fields), and damaged files.
#include "storage/fit/activity_reader.hpp"
#include "storage/fit/activity_file.hpp"
#include "storage/fit/fit_reader.hpp"
#include "storage/fit/fit_writer.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace pelmora::storage::fit {
namespace {

using namespace std::chrono;

// The existence check and the command line both use this folder, so the check looks at the same
// package the script loads.
const std::filesystem::path kReaderSdk =
    std::filesystem::path(TORVEL_SOURCE_DIR) / ".cache/fitsdk/package";

// A file from the SDK's encoder (see encode_fixture.mjs).
std::string sdk_encoded_fixture(const testing::TempDir& dir) {
    // ADD_FAILURE marks the test failed without leaving the function, since the ASSERT macros
    // cannot be used in one that returns a value. The empty string is then refused by
    // read_activity as too short, and the caller's ASSERT_TRUE stops there.
    if (!std::filesystem::exists(kReaderSdk / "src/index.js")) {
        ADD_FAILURE() << "the FIT SDK is missing: run scripts/setup.sh test";
        return {};
    }
    const auto out = dir / "sdk.fit";
    // The single quotes keep each path one shell argument even when it holds spaces.
    const std::string command = "node '" TORVEL_SOURCE_DIR
                                "/tests/storage/fit/encode_fixture.mjs' '" +
                                kReaderSdk.string() + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return testing::read_file(out);
}

// Fixture times are offsets in seconds from 10:00 UTC, so fixture_at(48) is 10:00:48.
system_clock::time_point fixture_at(int s) {
    return sys_days{2026y / March / 1} + 10h + seconds(s);
}

TEST(ActivityReader, ReadsWhatTheSdkEncoderWrites) {
    testing::TempDir dir;
    const auto activity = read_activity(sdk_encoded_fixture(dir));
    ASSERT_TRUE(activity) << activity.error();
    const auto& records = activity->records;
    ASSERT_EQ(records.size(), 15u);
    // The values are time, power, heart rate, cadence, speed and distance. The whole record is
    // compared, so a field read into the wrong place fails as well.
    EXPECT_EQ(records[0], (ActivityRecord{fixture_at(0), 200, 120, 90, 8.0f, 0.0f}));
    EXPECT_EQ(records[9].power_w, 209);
    // Missing power stays missing; the developer field beside it is skipped.
    EXPECT_EQ(records[10], (ActivityRecord{fixture_at(10), std::nullopt, 121, 85, 7.5f, 80.0f}));
    EXPECT_EQ(records[12].at, fixture_at(16));
    EXPECT_FALSE(records[12].cadence_rpm);
    EXPECT_EQ(records[14], (ActivityRecord{fixture_at(48), 181, 111, 81, 7.0f, 143.0f}));
    ASSERT_EQ(activity->pauses.size(), 1u);
    EXPECT_EQ(activity->pauses[0].start, fixture_at(17));
    EXPECT_EQ(activity->pauses[0].end, fixture_at(47));
    ASSERT_EQ(activity->laps.size(), 1u);
    EXPECT_EQ(activity->laps[0].start, fixture_at(0));
    // The lap's timer leaves out the pause: 17 s before it and 2 s after it, although 49 s pass on
    // the clock.
    EXPECT_FLOAT_EQ(activity->laps[0].timer_secs, 19.0f);

    // The timer ran 17 s, then 2 s: 19 riding seconds. Records 3 s apart hold their values;
    // the one before the pause counts once.
    const auto seconds = riding_seconds(*activity);
    // Records 0 to 9 fill indexes 0 to 9, record 10 fills 10 to 12, record 11 fills 13 to 15,
    // record 12 fills 16, and the two after the pause fill 17 and 18.
    ASSERT_EQ(seconds.size(), 19u);
    EXPECT_EQ(seconds[9].watts, 209.0f);
    // A record without power still takes up its riding time, at 0 W. Dropping it would shorten the
    // ride and shift each later index.
    for (int i = 10; i < 13; ++i) EXPECT_EQ(seconds[static_cast<std::size_t>(i)].watts, 0.0f);
    for (int i = 13; i < 16; ++i) EXPECT_EQ(seconds[static_cast<std::size_t>(i)].watts, 250.0f);
    EXPECT_EQ(seconds[16].watts, 260.0f);
    EXPECT_EQ(seconds[17].watts, 180.0f);
    // Heart rate is held along with power: index 12 is the last of the three seconds that record
    // 10 covers.
    EXPECT_EQ(seconds[12].heart_rate_bpm, 121);
}

// Writes a ride with gaps in its data and one pause, then checks each sample, the pause and the
// riding time after reading it back.
TEST(ActivityReader, ReadsOurOwnFilesBackToTheirSamples) {
    const sys_seconds start = sys_days{2026y / June / 5} + 16h;
    core::RideRecord record;
    record.started_at = core::LocalDateTime{start, 0};
    record.duration_secs = 90;
    core::RideTrack track;
    track.started_at = start;
    for (std::uint32_t k = 1; k <= 90; ++k) {
        core::RideSample s;
        s.second = k;
        // Samples after the 40th move 20 s later to make room for the pause: sample 40 is at 40 s
        // and sample 41 at 61 s, while their second numbers stay consecutive.
        s.at = start + seconds(k) + (k > 40 ? 20s : 0s);
        // Every tenth sample has no power and the first five have no heart rate. These must come
        // back as missing rather than as 0, which is a real reading.
        if (k % 10 != 0) s.power_w = static_cast<std::uint16_t>(150 + k);
        if (k > 5) s.heart_rate_bpm = static_cast<std::uint8_t>(100 + k / 2);
        s.cadence_rpm = 88;
        s.speed_mps = 8.25f;
        s.distance_m = 8.25f * static_cast<float>(k);
        track.samples.push_back(s);
    }
    track.pauses = {{start + 40s, start + 60s}};
    const auto activity = read_activity(encode_activity(record, track));
    ASSERT_TRUE(activity) << activity.error();
    ASSERT_EQ(activity->records.size(), track.samples.size());
    for (std::size_t i = 0; i < track.samples.size(); ++i) {
        const core::RideSample& s = track.samples[i];
        const ActivityRecord& r = activity->records[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.at, s.at);
        EXPECT_EQ(r.power_w, s.power_w);
        EXPECT_EQ(r.heart_rate_bpm, s.heart_rate_bpm);
        EXPECT_EQ(r.cadence_rpm, s.cadence_rpm);
        // FIT stores speed in thousandths of a metre per second and distance in hundredths of a
        // metre, so both are compared within one such step. The -1 makes a missing value fail,
        // since no sample here is negative.
        EXPECT_NEAR(r.speed_mps.value_or(-1), s.speed_mps, 0.001f);
        EXPECT_NEAR(r.distance_m.value_or(-1), s.distance_m, 0.01f);
    }
    EXPECT_EQ(activity->pauses, track.pauses);
    // The clock covers 110 s, but the 21 s step from sample 40 to sample 41 counts as one second
    // because the pause lies in it.
    EXPECT_EQ(riding_seconds(*activity).size(), 90u);
}

// The session's climb is the ride's elevation gain; only a route ride's session has its descent.
TEST(ActivityReader, ReadsTheSessionsAscentAndARoutesDescent) {
    const sys_seconds start = sys_days{2026y / June / 5} + 16h;
    core::RideRecord record;
    record.started_at = core::LocalDateTime{start, 0};
    record.duration_secs = 40;
    // Stored as whole metres, rounded to nearest: 340.4 becomes 340 here, and the descent of 321.6
    // below becomes 322, where cutting off the fraction would give 321.
    record.elevation_m = 340.4f;
    core::RideTrack track;
    track.started_at = start;
    for (std::uint32_t k = 0; k < 40; ++k) {
        core::RideSample s;
        s.second = k;
        s.at = start + seconds(k);
        s.power_w = 200;
        s.distance_m = 5.0f * static_cast<float>(k);
        // The heights rise by only 39 m, from 300 to 339, so an ascent of 340 can come only from
        // the record's elevation and not from summing the samples.
        s.place = core::RoutePlaceSample{45.0, 6.0 + k * 1e-4, 300.0f + static_cast<float>(k)};
        track.samples.push_back(s);
    }
    const auto workout = read_activity(encode_activity(record, track));
    ASSERT_TRUE(workout) << workout.error();
    EXPECT_EQ(workout->total_ascent_m, std::optional<std::uint16_t>(340));
    EXPECT_EQ(workout->total_descent_m, std::nullopt);

    // The same samples are encoded again, now marked as a route ride and given a descent, so the
    // two results differ only through these fields.
    track.on_route = true;
    track.descent_m = 321.6f;
    const auto route = read_activity(encode_activity(record, track));
    ASSERT_TRUE(route) << route.error();
    EXPECT_EQ(route->total_ascent_m, std::optional<std::uint16_t>(340));
    EXPECT_EQ(route->total_descent_m, std::optional<std::uint16_t>(322));
}

// A small file built byte by byte: what our writer and the SDK's encoder never write.
struct Bytes {
    // Holds the messages only. file() adds the header and both checksums around a copy, so the
    // body can be built in steps.
    std::string data;
    // Keeps the low 8 bits of v and returns the object so that calls can be chained in file order.
    Bytes& u8(int v) {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    // High byte first: 300 is written as 0x01 0x2C.
    Bytes& u16be(int v) { return u8(v >> 8).u8(v & 0xFF); }
    Bytes& u32be(std::uint32_t v) { return u16be(static_cast<int>(v >> 16)).u16be(v & 0xFFFF); }
    // Wraps the body as a complete file with valid checksums, so that a test reaches the decoding
    // of its messages instead of failing on the wrapper.
    std::string file() const {
        std::string header;
        header.push_back(14);
        header.push_back(0x20);
        header += std::string("\x08\x08", 2);  // profile version
        const auto size = static_cast<std::uint32_t>(data.size());
        // The size goes in low byte first and counts the body alone, without the header or the
        // closing checksum.
        for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
        header += ".FIT";
        // The header's checksum covers the 12 bytes before it, so it must be taken before its own
        // two bytes are added.
        const std::uint16_t hcrc = crc16(header);
        header.push_back(static_cast<char>(hcrc & 0xFF));
        header.push_back(static_cast<char>(hcrc >> 8));
        std::string out = header + data;
        // The closing checksum runs over the header, including the header's own checksum, and then
        // the body.
        const std::uint16_t crc = crc16(out);
        out.push_back(static_cast<char>(crc & 0xFF));
        out.push_back(static_cast<char>(crc >> 8));
        return out;
    }
};

TEST(ActivityReader, BigEndianFieldsCompressedTimestampsAndDeveloperFields) {
    // Divisible by 32, so its low five bits are 0 and the compressed offsets below are simply the
    // seconds after it, modulo 32.
    constexpr std::uint32_t t0 = 1'100'000'000;  // 2024-11-09
    Bytes b;
    // Local type 0: record, big-endian: timestamp, power, heart rate; one developer field
    // of 2 bytes.
    b.u8(0x60).u8(0).u8(1).u16be(20).u8(3);
    // Each field is defined by three bytes: number, size in bytes and base type.
    b.u8(253).u8(4).u8(0x86).u8(7).u8(2).u8(0x84).u8(3).u8(1).u8(0x02);
    // One developer field follows: its number, its size of 2 bytes and its developer index. No
    // message describes the field, so the reader has only the size to step over it.
    b.u8(1).u8(0).u8(2).u8(0);
    // The last two bytes belong to the developer field. If they were not skipped, 0x12 would be
    // taken as the header of the next message.
    b.u8(0x00).u32be(t0).u16be(300).u8(140).u16be(0x1234);
    // Local type 1: a record without a timestamp field, for compressed headers.
    b.u8(0x41).u8(0).u8(1).u16be(20).u8(1).u8(7).u8(2).u8(0x84);
    // The top bit marks a compressed header, the next two bits hold the local type, here 1, and
    // the low five bits hold the time offset.
    b.u8(0x80 | (1 << 5) | ((t0 + 1) & 0x1F)).u16be(310);
    b.u8(0x80 | (1 << 5) | ((t0 + 30) & 0x1F)).u16be(0xFFFF);  // invalid power
    // Five bits of offset roll over every 32 s: 33 s after t0 comes after 30.
    b.u8(0x80 | (1 << 5) | ((t0 + 33) & 0x1F)).u16be(320);
    const auto messages = read_messages(b.file());
    ASSERT_TRUE(messages) << messages.error();
    // Only data messages are returned; the two definitions are not counted.
    ASSERT_EQ(messages->size(), 4u);
    EXPECT_EQ((*messages)[0].timestamp, t0);
    EXPECT_EQ((*messages)[0].field(7), 300);
    EXPECT_EQ((*messages)[0].field(3), 140);
    EXPECT_EQ((*messages)[1].timestamp, t0 + 1);
    EXPECT_EQ((*messages)[1].field(7), 310);
    EXPECT_EQ((*messages)[2].timestamp, t0 + 30);
    // 0xFFFF marks an unsigned 16-bit field as invalid, so the field reads as absent while its
    // message and time are kept.
    EXPECT_FALSE((*messages)[2].field(7));
    // The stored offset is 33 modulo 32, which is 1. That is below the previous offset of 30, so
    // the reader must step on to the next 32 s block, or this message would land at t0 + 1.
    EXPECT_EQ((*messages)[3].timestamp, t0 + 33);
    EXPECT_EQ((*messages)[3].field(7), 320);
}

TEST(ActivityReader, AFileHoldingMoreThanADayOfRidingIsRefused) {
    // Messages of a record type without fields: one byte each.
    const auto empty_messages = [](std::size_t n) {
        Bytes b;
        b.u8(0x40).u8(0).u8(1).u16be(20).u8(0);
        // With no fields a message is just its header byte, and 0 is the header for local type 0,
        // so n zero bytes are n messages.
        b.data.append(n, '\0');
        return b.file();
    };
    // Records with a timestamp, one a second.
    const auto records = [](std::size_t n) {
        Bytes b;
        b.u8(0x40).u8(0).u8(1).u16be(20).u8(1).u8(253).u8(4).u8(0x86);
        // Each record takes 5 bytes: a header byte and a four-byte timestamp.
        for (std::uint32_t i = 0; i < n; ++i) b.u8(0x00).u32be(1'100'000'000 + i);
        return b.file();
    };
    const auto day_of_messages = read_messages(empty_messages(kMaxMessages));
    ASSERT_TRUE(day_of_messages) << day_of_messages.error();
    // The limit on messages is four for each second of a day, 345,600, and a file holding exactly
    // that many is still accepted.
    EXPECT_EQ(day_of_messages->size(), 4u * 86400);
    const auto too_many = read_messages(empty_messages(kMaxMessages + 1));
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(),
              "Not a ride file: more messages than 24 hours of riding could write");

    const auto day = read_activity(records(86400));
    ASSERT_TRUE(day) << day.error();
    EXPECT_EQ(day->records.size(), 86400u);
    // 86,401 records are far below the message limit, so it is the separate limit on records that
    // refuses this file.
    const auto longer = read_activity(records(86401));
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error(), "Not a ride file: more records than 24 hours of riding");
}

TEST(ActivityReader, ARecordHoldsUntilTheNextUnlessAPauseComesBetween) {
    // Records every 2 s from 0 to 8 s; pauses (listed out of order) from 5 to 6 s and 1 to
    // 2 s: the records at 0 and 4 s count once, those at 2 and 6 s hold 2 s, the last once.
    const system_clock::time_point t0 = sys_days{2026y / June / 5} + 16h;
    Activity a;
    for (int s = 0; s <= 8; s += 2) {
        ActivityRecord r;
        r.at = t0 + seconds(s);
        r.power_w = static_cast<std::uint16_t>(100 + s);
        a.records.push_back(r);
    }
    // Each pause ends exactly at the time of a record, and must still count as lying before that
    // record. The reversed order shows that riding_seconds does not depend on sorted pauses.
    a.pauses = {{t0 + 5s, t0 + 6s}, {t0 + 1s, t0 + 2s}};
    std::vector<float> power;
    for (const auto& second : riding_seconds(a)) power.push_back(second.watts);
    EXPECT_EQ(power, (std::vector<float>{100, 102, 102, 104, 106, 106, 108}));
}

TEST(ActivityReader, DamagedFilesAreRefusedWithAReason) {
    const sys_seconds start = sys_days{2026y / June / 5} + 16h;
    core::RideRecord record;
    record.duration_secs = 2;
    core::RideTrack track;
    track.started_at = start;
    track.samples = {{1, start + 1s, 100, 100, 80, 5, 5, {}, {}},
                     {2, start + 2s, 110, 101, 81, 5, 10, {}, {}}};
    const std::string good = encode_activity(record, track);
    // The undamaged file has to pass first, or the refusals of its altered copies would prove
    // nothing.
    ASSERT_TRUE(read_activity(good));

    std::string bad_crc = good;
    // Byte 40 lies past the header, so the header still reads as valid and the closing checksum
    // has to catch the change.
    bad_crc[40] = static_cast<char>(bad_crc[40] ^ 0x01);
    std::string bad_magic = good;
    // Bytes 8 to 11 of the header hold ".FIT", so this replaces the F. The expected error shows
    // that the mark is checked before the checksum.
    bad_magic[9] = 'X';
    std::string bad_header_size = good;
    bad_header_size[0] = 13;
    std::string undefined_local;  // a data message of a local type never defined
    {
        Bytes b;
        // 0x03 is the header of a data message of local type 3. The wrapper is valid, so the file
        // gets as far as its messages, and the byte in the error counts from the start of the
        // body.
        b.u8(0x03).u8(1);
        undefined_local = b.file();
    }
    std::string cut_definition;
    {
        Bytes b;
        // The definition announces 5 fields, which need 15 bytes, but only one byte follows.
        b.u8(0x40).u8(0).u8(0).u8(20).u8(0).u8(5).u8(253);
        cut_definition = b.file();
    }
    // The expected errors also fix the order of the checks: length and header first, then whether
    // the data is complete, then the checksum, then the messages. A file cut short is therefore
    // reported as cut, although its checksum is wrong too.
    const struct {
        std::string what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"empty", "", "Not a FIT file: too short"},
        {"cut in the header", good.substr(0, 10), "Not a FIT file: too short"},
        {"cut in the data", good.substr(0, good.size() / 2),
         "Damaged FIT file: it ends before its data does"},
        {"cut before the checksum", good.substr(0, good.size() - 1),
         "Damaged FIT file: it ends before its data does"},
        {"a flipped bit", bad_crc, "Damaged FIT file: the checksum does not match"},
        {"not FIT", bad_magic, "Not a FIT file: no FIT header"},
        {"header size", bad_header_size, "Not a FIT file: no FIT header"},
        {"undefined local type", undefined_local,
         "Damaged FIT file: a message of undefined local type 3 at byte 0"},
        {"definition cut short", cut_definition,
         "Damaged FIT file: definition cut short at byte 0"},
        {"text", std::string(200, 'x'), "Not a FIT file: no FIT header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_activity(c.bytes);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
}

}  // namespace
}  // namespace pelmora::storage::fit
