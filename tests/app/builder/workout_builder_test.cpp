// One of the rider's own workout files opened in the builder and saved again: what the builder
// does not show (author, category, tags, text events, resting cadence) is written back as the
// file had it, and the blocks as edited.
#include "app/builder/workout_builder.hpp"
#include "storage/workout_library.hpp"
#include "storage/workout_writer.hpp"
#include "support/app_harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace pelmora::testing {
namespace {

// The edits below address these blocks by index: warm-up 0, intervals 1, steady block 2. The
// warm-up has one text at its start and one at 540 of its 600 seconds, so that shortening it can
// keep the first and lose the second.
constexpr const char* kThresholdFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<workout_file>
    <author>Coach Ann</author>
    <name>Threshold 2x20</name>
    <description>Two twenty-minute efforts just under FTP</description>
    <category>Threshold</category>
    <sportType>bike</sportType>
    <tags>
        <tag name="FTP"/>
        <tag name="Long efforts"/>
    </tags>
    <workout>
        <Warmup Duration="600" PowerLow="0.4" PowerHigh="0.75">
            <textevent timeoffset="0" message="Easy spin to start"/>
            <textevent timeoffset="540" message="One minute to go"/>
        </Warmup>
        <IntervalsT Repeat="2" OnDuration="1200" OffDuration="300" OnPower="0.95" OffPower="0.5" Cadence="90" CadenceResting="70"/>
        <SteadyState Duration="300" Power="0.5">
            <textevent timeoffset="30" message="Well done"/>
        </SteadyState>
    </workout>
</workout_file>
)";

// Reserved characters in the texts: the expat reader reads the file, and the writer must
// escape them again.
constexpr const char* kEscapedFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<workout_file>
    <author>Ann &amp; Bo</author>
    <name>Over unders</name>
    <category>Over &lt;Under&gt;</category>
    <tags><tag name="VO2 &amp; more"/></tags>
    <workout>
        <SteadyState Duration="600" Power="0.9">
            <textevent timeoffset="60" message="Hold &quot;steady&quot;&#10;&amp; breathe"/>
        </SteadyState>
    </workout>
</workout_file>
)";

// Returns the content with its line breaks, which one of the expected texts spans. A file that
// cannot be opened gives an empty string, so a search for a wanted text then fails.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One round trip through the builder: a file is opened, perhaps edited, saved, and searched as
// text. The expected pieces are plain substrings, so they also pin down how attributes, escapes
// and indentation are written.
struct KeptCase {
    const char* what;
    const char* file;
    // The builder page's edit between opening and saving; none when empty.
    std::function<void(core::WorkoutDraft&)> edit;
    std::vector<std::string> kept;     // in the file written back
    std::vector<std::string> dropped;  // not in it
};

// Each result is checked twice: the raw text for the details the builder does not show, and the
// segments, read back through the library, for what will be ridden.
TEST(WorkoutBuilderFile, WhatTheBuilderDoesNotShowIsWrittenBack) {
    // The texts dropped in the first case would show that the file's author and category had been
    // replaced. In the second, the warm-up shrinks from 600 to 300 seconds, so its text at 540
    // falls outside and must go. In the third, the expected piece runs over several lines to prove
    // that the text is still inside its block and that the block now stands before the intervals.
    const KeptCase cases[] = {
        {"saved as opened",
         kThresholdFile,
         {},
         {"<author>Coach Ann</author>", "<category>Threshold</category>",
          "<description>Two twenty-minute efforts just under FTP</description>",
          "<tag name=\"FTP\"/>", "<tag name=\"Long efforts\"/>", "CadenceResting=\"70\"",
          "Cadence=\"90\"", "<textevent timeoffset=\"0\" message=\"Easy spin to start\"/>",
          "<textevent timeoffset=\"540\" message=\"One minute to go\"/>",
          "<textevent timeoffset=\"30\" message=\"Well done\"/>"},
         {"<author>Me</author>", "<category>My Workouts</category>"}},
        {"the warm-up shortened: its texts within the new length stay",
         kThresholdFile,
         [](core::WorkoutDraft& d) { d.blocks[0].duration_secs = 300; },
         {"<author>Coach Ann</author>", "<category>Threshold</category>",
          "<textevent timeoffset=\"0\" message=\"Easy spin to start\"/>",
          "<textevent timeoffset=\"30\" message=\"Well done\"/>", "Duration=\"300\""},
         {"One minute to go"}},
        {"a block moved: its texts go with it",
         kThresholdFile,
         [](core::WorkoutDraft& d) { d.move_up(2); },
         {"<SteadyState Duration=\"300\" Power=\"0.5\">\n"
          "            <textevent timeoffset=\"30\" message=\"Well done\"/>\n"
          "        </SteadyState>\n"
          "        <IntervalsT"},
         {}},
        {"reserved characters",
         kEscapedFile,
         {},
         {"<author>Ann &amp; Bo</author>", "<category>Over &lt;Under&gt;</category>",
          "<tag name=\"VO2 &amp; more\"/>",
          "message=\"Hold &quot;steady&quot;&#10;&amp; breathe\""},
         {}},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case; the count of one file further down depends on it.
        TempDir dir;
        const auto location = storage::ConfigLocation::at(dir / "config");
        // The output stream creates the file but not its folder.
        std::filesystem::create_directories(storage::own_workouts_folder(location));
        const auto path = storage::own_workouts_folder(location) / "Mine.zwo";
        // The temporary stream is closed at the end of this statement, so the content is written
        // out before the builder opens the file.
        std::ofstream(path) << c.file;

        app::WorkoutBuilder builder;
        ASSERT_EQ(builder.open(location, path), std::nullopt);
        // A copy would be saved beside the original, leaving two files where one is expected
        // below.
        ASSERT_FALSE(builder.is_copy());
        // An empty std::function tests false, which is how the cases without an edit skip this.
        // The others change a copy of the draft and hand it back through edit().
        if (c.edit) {
            core::WorkoutDraft draft = *builder.draft();
            c.edit(draft);
            builder.edit(std::move(draft));
        }
        const auto library = storage::load_workouts_from({storage::own_workouts_folder(location)});
        const auto saved = builder.save(location, library);
        // Stops here on failure, since the path in `saved` is dereferenced next.
        ASSERT_TRUE(saved) << saved.error();

        const std::string text = file_text(*saved);
        for (const std::string& want : c.kept) {
            EXPECT_NE(text.find(want), std::string::npos) << want << " lost from\n" << text;
        }
        for (const std::string& gone : c.dropped) {
            EXPECT_EQ(text.find(gone), std::string::npos) << gone << " in\n" << text;
        }
        // It still rides as the builder showed it.
        const auto read = storage::load_workouts_from({storage::own_workouts_folder(location)});
        // One file means that the save replaced the opened one; the check also guards the access
        // to read[0].
        ASSERT_EQ(read.size(), 1u);
        const auto made = builder.draft()->workout();
        // workout() can hold something other than a workout, and std::get would then throw.
        ASSERT_TRUE(std::holds_alternative<core::Workout>(made));
        EXPECT_EQ(read[0].workout.segments, std::get<core::Workout>(made).segments);
    }
}

// The rider's own files the builder cannot write back whole: opened as a copy, with the
// reason on the status line, and the file itself left as it was.
TEST(WorkoutBuilderFile, AFileTheBuilderCannotKeepWholeOpensAsACopy) {
    // Wraps the blocks in a minimal file. The author and category are there so that the copy can
    // be searched for them at the end.
    const auto file_of = [](const std::string& blocks) {
        return "<workout_file><author>Coach Ann</author><name>Hard one</name>"
               "<category>VO2</category><workout>" +
               blocks + "</workout></workout_file>\n";
    };
    // Each file pairs an ordinary steady block with the one that stops the builder from keeping it
    // whole. The reason has to match the end of the status message word for word.
    const struct {
        const char* what;
        std::string file;
        const char* reason;
    } cases[] = {
        {"a kind it writes under another name",
         file_of(R"(<SteadyState Duration="60" Power="0.5"/><MaxEffort Duration="20"/>)"),
         "the builder does not write MaxEffort blocks"},
        {"a block without a duration",
         file_of(R"(<SteadyState Duration="60" Power="0.5"/><SteadyState Power="0.9"/>)"),
         "the builder leaves out its blocks without a duration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        const auto folder = storage::own_workouts_folder(h.app->config_location());
        std::filesystem::create_directories(folder);
        const auto path = folder / "Hard_one.zwo";
        std::ofstream(path) << c.file;
        // The harness was created before the file was written, so the list is loaded again to
        // include it.
        h.app->reload_workouts();
        // The file is found by its path, so the test does not depend on the order of the library.
        // If it is not listed, the index stays empty and the assertion below ends the test.
        std::optional<std::size_t> index;
        for (std::size_t i = 0; i < h.app->workouts().size(); ++i) {
            if (h.app->workouts()[i].workout.path == path) index = i;
        }
        ASSERT_TRUE(index);
        ASSERT_TRUE(h.app->open_workout_in_builder(*index));
        EXPECT_TRUE(h.app->builder().is_copy());
        EXPECT_EQ(h.app->ui().status_message, std::string("Opened as a copy: ") + c.reason);
        h.app->save_workout_draft();
        // The whole content is compared, so even a rewrite with the same meaning would fail.
        EXPECT_EQ(file_text(path), c.file) << "the rider's own file was written over";
        // The copy lies in the same folder, with "_copy" added to the file's name. If it were
        // missing, its text would be empty and both searches would fail.
        const std::string copy = file_text(folder / "Hard_one_copy.zwo");
        EXPECT_NE(copy.find("<author>Coach Ann</author>"), std::string::npos) << copy;
        EXPECT_NE(copy.find("<category>VO2</category>"), std::string::npos) << copy;
    }
}

}  // namespace
}  // namespace pelmora::testing
