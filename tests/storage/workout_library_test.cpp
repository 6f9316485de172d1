/*
 * Checks how workouts are found in folders, read, sorted and stripped of duplicates, and what is
 * logged when a file or a folder entry fails. The loading tests write small XML files into
 * temporary folders, load them, and compare names, paths and captured warnings with what was
 * written. A LogCapture has to exist before the load whose warnings it collects. Failing folder
 * listings are played from a script, since a real disk cannot be made to fail on demand. Further
 * tests check the list of folders to search, which depends on the paths passed in and on which
 * folders exist.
 */
#include "storage/workout_library.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;
using core::Workout;
using core::WorkoutSegment;
using pelmora::testing::LogCapture;
using pelmora::testing::TempDir;
using pelmora::testing::write_file;
using ::testing::ElementsAre;

// warnings() matches this text exactly against each log line's target, so it has to stay equal to
// the target the library logs under. Otherwise the tests that expect an empty list would pass
// without checking anything.
constexpr std::string_view kLibraryLogTarget = "pelmora::storage::workout_library";

// The arguments go into the XML unescaped, so a name holding & or < would make the file malformed.
// The default block gives a valid workout of 60 seconds for tests that care about metadata alone.
std::string zwo(std::string_view name, std::string_view category = "General",
                std::string_view blocks = R"(<SteadyState Duration="60" Power="0.7"/>)") {
    return "<workout_file><name>" + std::string(name) + "</name><category>" +
           std::string(category) + "</category><workout>" + std::string(blocks) +
           "</workout></workout_file>";
}

// Parses XML text as a workout file would be, failing the test on an error.
Workout parse(std::string_view xml) {
    TempDir dir;
    write_file(dir / "w.zwo", xml);
    auto result = read_workout_file(dir / "w.zwo");
    if (auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        // ADD_FAILURE records the error but does not leave the function, and the ASSERT macros
        // cannot be used in a function that returns a value. The empty workout lets the caller run
        // on to its own checks.
        return {};
    }
    return std::get<Workout>(result);
}

std::vector<std::string> names(const std::vector<WorkoutEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.workout.name);
    return out;
}

// Keeps the order in which the lines were logged, which the ordered comparisons below depend on.
// Lines of other levels or from other targets are left out.
std::vector<std::string> warnings(const LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.lines()) {
        if (line.level == logging::Level::warn && line.target == kLibraryLogTarget)
            out.push_back(line.message);
    }
    return out;
}

// A name of spaces counts as missing, just like the absent author and category, and each gets its
// default. The description is the exception: it stays empty.
TEST(WorkoutFile, DefaultsWhenMetadataIsMissingOrBlank) {
    const auto w = parse("<w><name>   </name><workout><Ramp Duration='10'/></workout></w>");
    EXPECT_EQ(w.name, "Workout");
    EXPECT_EQ(w.author, "Pelmora");
    EXPECT_EQ(w.category, "General");
    EXPECT_EQ(w.description, "");
    EXPECT_EQ(w.total_secs, 10u);
}

// Upper-case letters have lower byte values than lower-case ones, so "Endurance" and "Tempo" both
// come before "endurance". Within "Endurance", "base" therefore follows "Longer", and "Long"
// precedes "Longer" because a prefix sorts first.
TEST(WorkoutLibrary, CategoriesThenNamesSortByteWise) {
    TempDir dir;
    write_file(dir / "a.zwo", zwo("Tempo Ride", "Tempo"));
    write_file(dir / "b.zwo", zwo("Long", "Endurance"));
    write_file(dir / "c.zwo", zwo("Easy", "endurance"));
    write_file(dir / "d.zwo", zwo("Longer", "Endurance"));
    write_file(dir / "e.zwo", zwo("Base", "Endurance"));
    write_file(dir / "f.zwo", zwo("base", "Endurance"));
    const auto entries = load_workouts_from({dir.path()});
    EXPECT_THAT(names(entries),
                ElementsAre("Base", "Long", "Longer", "base", "Tempo Ride", "Easy"));
    EXPECT_EQ(entries[0].workout.path, dir / "e.zwo");
}

// Names are compared across folders and regardless of category, and the order of the folders
// passed in decides which copy stays.
TEST(WorkoutLibrary, FirstWorkoutOfEachNameWins) {
    TempDir first, second;
    write_file(first / "one.zwo", zwo("Same", "A"));
    write_file(second / "two.zwo", zwo("Same", "B"));
    write_file(second / "other.zwo", zwo("Other"));
    LogCapture log;
    // The same folder under a second spelling is scanned again; its copies are dropped.
    const auto entries = load_workouts_from({first.path(), second.path(), first.path() / "."});
    // Category "A" sorts before "General", hence "Same" before "Other". Had the copy in "B" won,
    // the names would read the same, so the category and path are checked as well.
    ASSERT_THAT(names(entries), ElementsAre("Same", "Other"));
    EXPECT_EQ(entries[0].workout.category, "A");
    EXPECT_EQ(entries[0].workout.path, first / "one.zwo");
    // Dropping a duplicate is normal and must not be logged as a warning.
    EXPECT_TRUE(warnings(log).empty());
}

// Duplicates and warnings follow the order in which the folder lists its files.
TEST(WorkoutLibrary, LargeFolderKeepsListingOrderForDuplicatesAndWarnings) {
    TempDir dir;
    // Seven files are broken: 0, 97, 194, 291, 388, 485 and 582. The other 593 share 200 names, as
    // files 5, 205 and 405 are all "Name 5", so nearly every name has three candidates and none
    // has fewer than two.
    for (int i = 0; i < 600; ++i) {
        const auto file = dir / ("w" + std::to_string(i) + ".zwo");
        if (i % 97 == 0) {
            write_file(file, "<workout_file><name>Broken");
        } else {
            write_file(file, zwo("Name " + std::to_string(i % 200), "C" + std::to_string(i % 7)));
        }
    }
    std::map<std::string, fs::path> first_of_name;
    std::vector<std::string> expected_warnings;
    // The order of a directory_iterator is unspecified, so the expected result comes from listing
    // the same unchanged folder here rather than from the file numbers.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const auto& path = entry.path();
        // Recovers the number from the file name: "w123.zwo" has the stem "w123", and dropping its
        // first letter leaves 123.
        const int i = std::stoi(path.stem().string().substr(1));
        if (i % 97 == 0) {
            // The broken text is 26 characters long, so the parser runs out of input at column 27.
            expected_warnings.push_back("Skipping " + path.string() +
                                        ": XML parse error: no element found at line 1, column 27");
        } else {
            // try_emplace leaves an existing key alone, so the first path listed for a name stays,
            // which is the rule the library is held to.
            first_of_name.try_emplace("Name " + std::to_string(i % 200), path);
        }
    }

    LogCapture log;
    const auto entries = load_workouts_from({dir.path()});
    ASSERT_EQ(entries.size(), first_of_name.size());
    for (const auto& entry : entries) {
        // at() throws on a name that was never written, so an unexpected workout fails the test
        // too.
        EXPECT_EQ(entry.workout.path, first_of_name.at(entry.workout.name)) << entry.workout.name;
    }
    EXPECT_EQ(warnings(log), expected_warnings);
}

// The last extension decides, and its case matters. Subfolders are not searched, and a folder that
// does not exist adds nothing and does not stop the load.
TEST(WorkoutLibrary, OnlyLowerCaseZwoFilesAreRead) {
    TempDir dir;
    write_file(dir / "upper.ZWO", zwo("Upper"));
    write_file(dir / "backup.zwo.bak", zwo("Backup"));
    write_file(dir / "plain.xml", zwo("Xml"));
    // For std::filesystem a name whose sole dot comes first is all stem and has no extension.
    write_file(dir / ".zwo", zwo("Hidden"));
    write_file(dir / "sub" / "nested.zwo", zwo("Nested"));
    write_file(dir / "two.parts.zwo", zwo("Parts"));
    EXPECT_THAT(names(load_workouts_from({dir.path(), dir / "missing"})), ElementsAre("Parts"));
}

TEST(WorkoutLibrary, BadFilesAreSkippedWithOneWarningEach) {
    TempDir dir;
    write_file(dir / "good1.zwo", zwo("Good One"));
    write_file(dir / "good2.zwo", zwo("Good Two"));
    // The closing tag starts at column 27, and the parser reports the mismatch at the tag's name,
    // two characters further on.
    write_file(dir / "broken.zwo", "<workout_file><name>Broken</workout_file>");
    // The byte 0xE9 would have to be followed by UTF-8 continuation bytes, but a "<" follows.
    // Twelve bytes come before it, so its offset counted from zero is 12.
    write_file(dir / "latin1.zwo", "<w><name>Caf\xE9</name></w>");
    // A million repeats of 3600 + 600 seconds make 4,200,000,000 seconds. That still fits in 32
    // unsigned bits, so the refusal comes from the 24-hour limit of 86,400 seconds and not from a
    // wrapped sum.
    write_file(dir / "too_long.zwo",
               zwo("Forever", "General",
                   R"(<IntervalsT Repeat="1000000" OnDuration="3600" OffDuration="600"/>)"));
    // A folder and a dangling link whose names end in .zwo are not passed over silently: each is
    // tried as a file and reported with the system's error text.
    fs::create_directory(dir / "folder.zwo");
    fs::create_symlink(dir / "nowhere", dir / "dangling.zwo");
    const auto p = [&](const char* name) { return (dir / name).string(); };

    LogCapture log;
    const auto entries = load_workouts_from({dir.path()});
    EXPECT_THAT(names(entries), ElementsAre("Good One", "Good Two"));
    // The folder may list its files in any order, so the warnings are compared without regard to
    // order, but each must appear exactly once.
    EXPECT_THAT(
        warnings(log),
        ::testing::UnorderedElementsAre(
            "Skipping " + p("broken.zwo") +
                ": XML parse error: mismatched tag at line 1, column 29",
            "Skipping " + p("latin1.zwo") + ": Failed to read " + p("latin1.zwo") +
                ": stream did not contain valid UTF-8 (at byte 12)",
            "Skipping " + p("too_long.zwo") + ": Workout runs longer than the 24-hour limit",
            "Skipping " + p("folder.zwo") + ": Failed to read " + p("folder.zwo") +
                ": Is a directory",
            "Skipping " + p("dangling.zwo") + ": Failed to read " + p("dangling.zwo") +
                ": No such file or directory"));
}

// A listing of `dir` that gives these entries in this order: a file name, or "!" for an entry
// that cannot be read. After the script it fails for good when `then_fail` is set.
ListFolder scripted_listing(const fs::path& dir, std::vector<std::string> script,
                            bool then_fail = false) {
    return [=](const fs::path& listed) -> std::optional<NextEntry> {
        // Other folders get the real listing, so a test can mix one scripted folder with ordinary
        // ones.
        if (listed != dir) return list_folder(listed);
        // The closure owns copies of the path and the script, so it stays valid after this
        // function returns. Its position starts at 0 for each new listing, and mutable lets it
        // advance from call to call.
        return NextEntry([=, at = std::size_t{0}]() mutable -> std::optional<ListedEntry> {
            const std::error_code io_error = std::make_error_code(std::errc::io_error);
            if (at == script.size()) {
                // The position does not move here, so every further call gives the same error and
                // the listing never reaches its end.
                if (then_fail) return ListedEntry{{}, io_error};
                return std::nullopt;
            }
            // The position advances before the step is looked at, so an error is given once and
            // the next call goes on with the following name.
            const std::string& step = script[at++];
            if (step == "!") return ListedEntry{{}, io_error};
            return ListedEntry{dir / step, {}};
        });
    };
}

// The script has one lone failure and then two in a row. Each gets its own warning, files after
// them are still read, and so is the next folder.
TEST(WorkoutLibrary, AnEntryThatCannotBeReadIsSkippedAndTheListingGoesOn) {
    TempDir dir, other;
    write_file(dir / "a.zwo", zwo("Alpha"));
    write_file(dir / "b.zwo", zwo("Bravo"));
    write_file(dir / "c.zwo", zwo("Charlie"));
    write_file(other / "d.zwo", zwo("Delta"));
    // The warning can name the folder but not the entry, because a failed entry comes without a
    // path.
    const std::string unreadable =
        "Could not read an entry of " + dir.path().string() + ": Input/output error";

    LogCapture log;
    const auto entries = load_workouts_from(
        {dir.path(), other.path()},
        scripted_listing(dir.path(), {"a.zwo", "!", "b.zwo", "!", "!", "c.zwo"}));
    EXPECT_THAT(names(entries), ElementsAre("Alpha", "Bravo", "Charlie", "Delta"));
    EXPECT_THAT(warnings(log), ElementsAre(unreadable, unreadable, unreadable));
}

// A folder that keeps failing at the same place would otherwise be read forever.
TEST(WorkoutLibrary, AListingThatKeepsFailingIsGivenUp) {
    TempDir dir, other;
    write_file(dir / "a.zwo", zwo("Alpha"));
    write_file(other / "d.zwo", zwo("Delta"));
    LogCapture log;
    const auto entries = load_workouts_from({dir.path(), other.path()},
                                            scripted_listing(dir.path(), {"a.zwo"}, true));
    // Alpha was listed before the failures began and is kept, and giving up on one folder does not
    // keep the next from being read.
    EXPECT_THAT(names(entries), ElementsAre("Alpha", "Delta"));
    // How many failures are put up with is left open here; the test asks for at least one warning.
    EXPECT_FALSE(warnings(log).empty());
}

TEST(WorkoutLibrary, OversizedFileIsRefusedBeforeParsing) {
    TempDir dir;
    // The text is well-formed XML of 17 MiB plus 7 bytes, so a syntax error cannot be the reason
    // for refusing it.
    write_file(dir / "huge.zwo", "<w>" + std::string(17 * 1024 * 1024, ' ') + "</w>");
    const auto result = read_workout_file(dir / "huge.zwo");
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result),
              "Failed to read " + (dir / "huge.zwo").string() + ": file is larger than 16 MiB");
}

// The search order is the working folder, the program's own folder, the folders reached by
// climbing from it, the developer folder, and the configuration folder last. The developer folder
// is used as given, while the others have "workouts" added.
TEST(WorkoutDirectories, OrderExistenceAndExactTextDeduplication) {
    TempDir root;
    const auto cwd = root / "cwd";
    // The program file itself is never created; its path alone is enough to work out the folders
    // around it.
    const auto exe = root / "Torvel.app" / "Contents" / "MacOS" / "torvel";
    const auto config = root / "config" / "Torvel";
    for (const auto& d : {cwd / "workouts", exe.parent_path() / "workouts",
                          root / "Torvel.app" / "Contents" / "Resources" / "workouts",
                          root / "Torvel.app" / "workouts", root / "dev"}) {
        fs::create_directories(d);
    }
    EXPECT_THAT(workout_directories(cwd, exe, root / "dev", config),
                ElementsAre(cwd / "workouts", exe.parent_path() / "workouts",
                            root / "Torvel.app" / "Contents" / "Resources" / "workouts",
                            root / "Torvel.app" / "workouts", root / "dev", config / "workouts"));
    // The loop above did not make this folder or its parents, so the call itself must have created
    // them.
    EXPECT_TRUE(fs::is_directory(config / "workouts"));

    // Missing folders are left out, a repeated text is kept once, an empty dev dir is none.
    fs::remove(root / "Torvel.app" / "workouts");
    // The developer folder now has the same text as the first entry, which keeps its early place
    // while the later repeat is dropped.
    EXPECT_THAT(workout_directories(cwd, exe, cwd / "workouts", config),
                ElementsAre(cwd / "workouts", exe.parent_path() / "workouts",
                            root / "Torvel.app" / "Contents" / "Resources" / "workouts",
                            config / "workouts"));
    EXPECT_THAT(workout_directories(root / "nothing", std::nullopt, "", root / "x"),
                ElementsAre(root / "x" / "workouts"));
    // The parent of "/" is "/" again in std::filesystem, so climbing from a program at the top
    // stays there. An empty configuration path adds no folder.
    EXPECT_THAT(workout_directories(root / "nothing", fs::path("/torvel"), "", ""),
                ::testing::IsEmpty());
}

// From prefix/bin/torvel the shared folder is found by going up one level and down into
// share/torvel/workouts.
TEST(WorkoutDirectories, InstalledProgramFindsTheSharedFolderAfterItsOwn) {
    TempDir root;
    const auto prefix = root / "usr";
    const auto exe = prefix / "bin" / "torvel";
    const auto shared = prefix / "share" / "torvel" / "workouts";
    const auto config = root / "home" / ".config" / "Torvel";
    fs::create_directories(shared);
    EXPECT_THAT(workout_directories(root / "cwd", exe, "", config),
                ElementsAre(shared, config / "workouts"));

    // A folder beside the program comes first; the top folder (parent of the prefix) last.
    fs::create_directories(prefix / "bin" / "workouts");
    // This is the place two levels above the program's folder, the same step that leads from
    // Contents/MacOS to the top of the bundle in the test above.
    fs::create_directories(root / "workouts");
    EXPECT_THAT(
        workout_directories(root / "cwd", exe, "", config),
        ElementsAre(prefix / "bin" / "workouts", shared, root / "workouts", config / "workouts"));
}

// The configuration path is a plain file, so no folder can be made beneath it. The failure must
// cost just that one entry and not throw.
TEST(WorkoutDirectories, ConfigFolderThatCannotBeCreatedIsIgnored) {
    TempDir root;
    write_file(root / "file", "not a folder");
    EXPECT_THAT(workout_directories(root.path(), std::nullopt, "", root / "file"),
                ::testing::IsEmpty());
}

TEST(WorkoutLibrary, ApplicationLibraryReadsTheConfigurationFolder) {
    TempDir config;
    // The application's library may also draw on folders outside this test, so the count before
    // adding a file serves as the baseline. This first call also creates the folder that the new
    // file goes into.
    const auto entries_before = load_workout_library(config.path());
    ASSERT_TRUE(fs::is_directory(config / "workouts"));
    write_file(config / "workouts" / "mine.zwo", zwo("Zz My Own Workout", "Zz Mine"));
    const auto entries = load_workout_library(config.path());
    ASSERT_EQ(entries.size(), entries_before.size() + 1);
    // The "Zz" category puts the new workout at the end of the byte-wise order.
    EXPECT_EQ(entries.back().workout.name, "Zz My Own Workout");
}

TEST(SampleWorkouts, EveryRepositoryWorkoutParses) {
    const fs::path dir = fs::path(TORVEL_SOURCE_DIR) / "workouts";
    LogCapture log;
    const auto entries = load_workouts_from({dir});
    // A file that fails to parse is skipped with a warning, so an empty list shows that none was
    // lost that way.
    EXPECT_TRUE(warnings(log).empty());
    struct Expected {
        const char* name;
        const char* category;
        std::uint32_t total_secs;
    };
    // Listed in the library's own order, by category and then by name, because the loop below
    // compares by position.
    const std::vector<Expected> expected = {
        {"Endurance Ride 60", "Endurance", 3600}, {"Tempo Blocks 4x6", "Endurance", 3120},
        {"Recovery Spin", "Recovery", 1800},      {"Sweet Spot 3x10", "Sweet Spot", 3780},
        {"Over-Unders 3x9", "Threshold", 3420},   {"VO2 Max 5x3", "VO2 Max", 3300},
    };
    ASSERT_EQ(entries.size(), expected.size());
    std::set<std::string> labels;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& w = entries[i].workout;
        EXPECT_EQ(w.name, expected[i].name);
        EXPECT_EQ(w.category, expected[i].category) << w.name;
        EXPECT_EQ(w.total_secs, expected[i].total_secs) << w.name;
        EXPECT_EQ(w.author, "Torvel") << w.name;
        EXPECT_FALSE(w.description.empty()) << w.name;
        // The reader keeps line breaks inside a description, so each sample has to have its
        // description on one line.
        EXPECT_EQ(w.description.find('\n'), std::string::npos) << w.name;
        for (const auto& s : w.segments) {
            const auto dash = s.label.find(" \u2014 ");
            labels.insert(dash == std::string::npos ? s.label : s.label.substr(dash));
        }
    }
    EXPECT_THAT(labels, ::testing::IsSupersetOf({"Warmup", "Cooldown", "Steady", "Free Ride",
                                                 " \u2014 Work", " \u2014 Recovery"}));
}

}  // namespace
}  // namespace pelmora::storage
