// .erg and .mrc workouts: the shapes their rows make, their text cues, the file habits they
// come with (comments, Windows line ends, a byte-order mark), and every error with its line.
#include "storage/erg_reader.hpp"
#include "storage/workout_library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pelmora::storage {
namespace {

using core::WorkoutSegment;

// Unwraps the reader's variant for files that should parse. ADD_FAILURE is used because a fatal
// ASSERT can't stand in a function that returns a value; it records the error text and the test
// goes on with an empty workout, so a caller must check sizes before it indexes into the result.
core::Workout read_ok(std::string_view text, std::string_view name = "test.erg") {
    auto read = read_erg_workout(text, name);
    if (auto* error = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<core::Workout>(read);
}

// Builds an expected segment. The powers a and b are watts when the flag is set and fractions of
// FTP otherwise, so 250 W is 250 with true and 105 % is 1.05 with false.
WorkoutSegment seg(std::string label, std::uint32_t start, std::uint32_t secs, float a, float b,
                   bool watts) {
    WorkoutSegment s{std::move(label), start, secs, a, b};
    s.absolute_watts = watts;
    return s;
}

TEST(ErgReader, StepsRampsAndSteadyBlocks) {
    // 5 min steady at 100 W, a step to 200 W for 4 min, a 2-min ramp from 200 to 300 W.
    const auto w = read_ok(R"([COURSE HEADER]
VERSION = 2
UNITS = ENGLISH
DESCRIPTION = Steps and a ramp
FILE NAME = steps.erg
MINUTES WATTS
[END COURSE HEADER]
[COURSE DATA]
0.00	100
5.00	100
5.00	200
9.00	200
11.0	300
[END COURSE DATA]
)");
    // The FILE NAME line wins over the "test.erg" that read_ok passes in, and its extension is
    // dropped.
    EXPECT_EQ(w.name, "steps");
    EXPECT_EQ(w.description, "Steps and a ramp");
    // Each pair of neighbouring rows makes one segment, except the two rows at minute 5: they take
    // no time, so they give only the jump from 100 to 200 W. Five rows thus make three segments of
    // 300, 240 and 120 s.
    EXPECT_EQ(w.segments, (std::vector<WorkoutSegment>{seg("Steady", 0, 300, 100, 100, true),
                                                       seg("Steady", 300, 240, 200, 200, true),
                                                       seg("Ramp", 540, 120, 200, 300, true)}));
    EXPECT_EQ(w.total_secs, 660u);
    // Watts hold whatever the FTP.
    EXPECT_EQ(core::target_watts_at(w, 10, 150), 100);
    EXPECT_EQ(core::target_watts_at(w, 10, 300), 100);
    // Second 600 is 60 s into the 120 s ramp that starts at 540: 200 + 100 × 60 / 120 = 250.
    EXPECT_EQ(core::target_watts_at(w, 600, 250), 250);  // half way up the ramp
}

TEST(ErgReader, PercentTextCuesAndFileHabits) {
    // A .mrc with a byte-order mark, Windows line ends, comments, spaces and a text section.
    const auto w = read_ok(
        "\xEF\xBB\xBF; made by hand\r\n[COURSE HEADER]\r\n"
        "MINUTES   PERCENT\r\n[END COURSE HEADER]\r\n\r\n"
        "[COURSE DATA]\r\n# warm-up\r\n0 50\r\n10 75\r\n10 105\r\n18 105\r\n"
        "[END COURSE DATA]\r\n[COURSE TEXT]\r\n"
        "600\tHold it now, steady\t15\r\n0\tEasy start\r\n[END COURSE TEXT]\r\n",
        "Over Eight.mrc");
    // This header has no FILE NAME line, so the name falls back to that of the file, without
    // ".mrc".
    EXPECT_EQ(w.name, "Over Eight");
    // Percents come out as fractions of FTP and minutes as seconds: minute 10 to 18 is 480 s from
    // second 600. The values 50, 75 and 105 become 0.5, 0.75 and 1.05.
    EXPECT_EQ(w.segments,
              (std::vector<WorkoutSegment>{seg("Ramp", 0, 600, 0.5f, 0.75f, false),
                                           seg("Steady", 600, 480, 1.05f, 1.05f, false)}));
    // The file lists the text at 600 s first, but texts come out in order of time. A row without a
    // third field is shown for 10 s, and the comma stays part of the text.
    EXPECT_EQ(w.texts, (std::vector<core::WorkoutText>{{0, "Easy start", 10},
                                                       {600, "Hold it now, steady", 15}}));
    EXPECT_EQ(core::target_watts_at(w, 300, 200), 125);  // 62.5 % half way up the ramp
}

TEST(ErgReader, TheSameWorkoutInThreeFormatsRidesTheSame) {
    testing::TempDir dir;
    // The cooldown gives 0.5 as low and 0.7 as high, while the other two files fall from 70 to 50
    // %. They can only agree if the .zwo reader rides a cooldown from the higher power down to the
    // lower.
    testing::write_file(dir / "w" / "a.zwo", R"(<workout_file><name>Zwo</name><workout>
        <Warmup Duration="300" PowerLow="0.5" PowerHigh="0.7"/>
        <SteadyState Duration="480" Power="1.05"/>
        <Cooldown Duration="120" PowerLow="0.5" PowerHigh="0.7"/></workout></workout_file>)");
    testing::write_file(dir / "w" / "b.mrc", R"([COURSE HEADER]
FILE NAME = Mrc
MINUTES PERCENT
[END COURSE HEADER]
[COURSE DATA]
0 50
5 70
5 105
13 105
13 70
15 50
[END COURSE DATA])");
    // The same at FTP 250, in watts.
    testing::write_file(dir / "w" / "c.erg", R"([COURSE HEADER]
FILE NAME = Erg
MINUTES WATTS
[END COURSE HEADER]
[COURSE DATA]
0 125
5 175
5 262.5
13 262.5
13 175
15 125
[END COURSE DATA])");
    const auto library = load_workouts_from({dir / "w"});
    ASSERT_EQ(library.size(), 3u);
    // Finds a workout by name, so the test doesn't depend on the order in which the library lists
    // the files. The explicit return type keeps it a reference into the library instead of a copy,
    // and a missing name throws, which fails the test.
    const auto named = [&](std::string_view name) -> const core::Workout& {
        for (const auto& e : library) {
            if (e.workout.name == name) return e.workout;
        }
        throw std::runtime_error("no workout named " + std::string(name));
    };
    const core::Workout& zwo = named("Zwo");
    EXPECT_EQ(zwo.total_secs, named("Mrc").total_secs);
    EXPECT_EQ(zwo.total_secs, named("Erg").total_secs);
    // Compares all 900 seconds, the jumps at 300 and 780 included. One watt of slack is needed
    // because targets are whole watts: 1.05 × 250 is 262.5, and the fraction and the watts may
    // round to different sides.
    for (std::uint32_t s = 0; s < zwo.total_secs; ++s) {
        const auto watts = core::target_watts_at(zwo, s, 250);
        EXPECT_NEAR(core::target_watts_at(named("Mrc"), s, 250), watts, 1) << s;
        EXPECT_NEAR(core::target_watts_at(named("Erg"), s, 250), watts, 1) << s;
    }
}

TEST(ErgReader, DataFromALaterMinuteTakesItsTextsAlongAndRowsMayEndInAComment) {
    // The data runs from minute 2 to minute 4 (100 W, then 200 W); the texts at 150 s and
    // 190 s are 30 s and 70 s into it, and one at 60 s (before the data) shows at its start.
    const auto w = read_ok(R"([COURSE HEADER]
MINUTES WATTS
[END COURSE HEADER]
[COURSE DATA]
2.00	100 ; easy
3.00	100;
3.00	200	; hard
4.00	200
[END COURSE DATA]
[COURSE TEXT]
60	Early	5
150	Half a minute in	5
190	Hard now	5
[END COURSE TEXT]
)");
    // Times count from the first data row, so minute 2 becomes second 0 and the segments start at
    // 0 and 60, not 120 and 180.
    EXPECT_EQ(w.segments, (std::vector<WorkoutSegment>{seg("Steady", 0, 60, 100, 100, true),
                                                       seg("Steady", 60, 60, 200, 200, true)}));
    ASSERT_EQ(w.texts.size(), 3u);
    // 60 s lies before the data's start at 120 s; the difference would be negative, so it is held
    // at 0.
    EXPECT_EQ(w.texts[0].at_secs, 0u);
    EXPECT_EQ(w.texts[1].at_secs, 30u);
    EXPECT_EQ(w.texts[2].at_secs, 70u);
    EXPECT_EQ(w.texts[2].text, "Hard now");
}

TEST(ErgReader, ErrorsNameTheirLine) {
    const std::string head = "[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n[COURSE DATA]\n";
    // The full message is compared. Errors found only when the data ends, such as too few rows,
    // carry the last line read, which is 0 for an empty text. The length limit names no line; 1441
    // minutes is one minute past 24 hours.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {head + "0 100\n5 abc\n", "Workout file line 6: expected two numbers"},
        {head + "0 100\n5\n", "Workout file line 6: expected two numbers"},
        {head + "0 100 7\n", "Workout file line 5: expected two numbers"},
        {head + "0 100\n5 -20\n", "Workout file line 6: expected no negative number"},
        {head + "5 100\n4 100\n", "Workout file line 6: the minutes go back"},
        {head + "0 100\n", "Workout file line 5: expected at least two rows of course data"},
        {head + "0 100\n0 200\n", "Workout file line 6: the course data lasts no time"},
        {"[COURSE DATA]\n0 100\n",
         "Workout file line 1: the course data comes before its column line"},
        {"[COURSE HEADER]\nMINUTES FURLONGS\n",
         "Workout file line 2: expected KEY = VALUE or MINUTES WATTS or MINUTES PERCENT"},
        {"hello\n", "Workout file line 1: text outside a section"},
        {"[COURSE PARTY]\n", "Workout file line 1: unknown section [COURSE PARTY]"},
        {head + "0 100\n5 100\n[END COURSE DATA]\n[COURSE TEXT]\nsoon Go\n",
         "Workout file line 9: expected seconds, then the text"},
        {head + "0 100\n1441 100\n", "Workout runs longer than the 24-hour limit"},
        {head + "0 100\n5 100\n[END COURSE DATA]\n[COURSE HEADER]\nMINUTES PERCENT\n",
         "Workout file line 8: a second course header"},
        {"", "Workout file line 0: expected at least two rows of course data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = read_erg_workout(c.text, "bad.erg");
        // Stops at the first text that is wrongly accepted, since std::get would throw on the
        // other alternative.
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        EXPECT_EQ(std::get<std::string>(read), c.error);
    }
}

TEST(ErgReader, ABadFileLeavesTheRestOfTheLibrary) {
    testing::TempDir dir;
    // Neither file closes its sections: a new section heading or the end of the file is enough.
    // Only the row "x" makes this one fail.
    testing::write_file(dir / "w" / "bad.erg",
                        "[COURSE HEADER]\nMINUTES WATTS\n[COURSE DATA]\nx\n");
    testing::write_file(dir / "w" / "good.mrc",
                        "[COURSE HEADER]\nMINUTES PERCENT\n[COURSE DATA]\n0 60\n20 60\n");
    const auto library = load_workouts_from({dir / "w"});
    // The bad file is left out without an exception or an empty entry in its place.
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0].workout.name, "good");
    EXPECT_EQ(library[0].workout.total_secs, 1200u);
}

}  // namespace
}  // namespace pelmora::storage
