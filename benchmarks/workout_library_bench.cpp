// Loading the workout library against merely reading its files: 1000 generated workouts of
// realistic size in a temporary folder. The load should stay within twice the read time
// (the "load/read" counter).
#include "storage/workout_library.hpp"
#include "storage/zwo_reader.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Used for the files generated, for the check on the load and for the reported counters, so these
// stay in step when it changes.
constexpr int kFiles = 1000;

// The index changes the name, the category and the interval repeats; the rest is the same in every
// file. Workout 7, for example, gets category 7 % 5 = 2, "VO2 Max", and 3 + 7 % 4 = 6 repeats.
std::string workout_xml(int i) {
    const char* categories[] = {"Endurance", "Threshold", "VO2 Max", "Recovery", "Sweet Spot"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workout_file>\n";
    xml += "    <author>Torvel</author>\n";
    xml += "    <name>Generated Workout " + std::to_string(i) + "</name>\n";
    // The escaped ampersand gives the reader an entity to decode in every file.
    xml +=
        "    <description>Warm up, repeat the main set, and cool down &amp; "
        "stretch.</description>\n";
    xml += std::string("    <category>") + categories[i % 5] + "</category>\n";
    xml += "    <sportType>bike</sportType>\n    <workout>\n";
    xml += "        <Warmup Duration=\"600\" PowerLow=\"0.40\" PowerHigh=\"0.70\"/>\n";
    // Six work steps of 120 to 270 s at 0.90 to 0.95, each followed by a minute at 0.50. The power
    // is made by appending k as a digit, which works only while k stays below 10.
    for (int k = 0; k < 6; ++k) {
        xml += "        <SteadyState Duration=\"" + std::to_string(120 + k * 30) +
               "\" Power=\"0.9" + std::to_string(k) + "\"/>\n";
        xml += "        <SteadyState Duration=\"60\" Power=\"0.50\"/>\n";
    }
    xml += "        <IntervalsT Repeat=\"" + std::to_string(3 + i % 4) +
           "\" OnDuration=\"180\" OffDuration=\"120\" OnPower=\"1.10\" OffPower=\"0.50\"/>\n";
    xml += "        <Ramp Duration=\"300\" PowerLow=\"0.60\" PowerHigh=\"0.90\"/>\n";
    xml += "        <FreeRide Duration=\"300\"/>\n";
    xml += "        <Cooldown Duration=\"600\" PowerHigh=\"0.60\" PowerLow=\"0.30\"/>\n";
    xml += "    </workout>\n</workout_file>\n";
    return xml;
}

// Holds the same workouts twice, as files on disk and as texts in memory, so that benchmarks with
// and without disk access work on identical content. It is filled in the constructor and only read
// afterwards.
class Library {
  public:
    Library() {
        for (int i = 0; i < kFiles; ++i) {
            texts_.push_back(workout_xml(i));
            // The extension matters: read_files_only passes over anything that isn't .zwo.
            pelmora::testing::write_file(dir_ / ("workout_" + std::to_string(i) + ".zwo"),
                                         texts_.back());
        }
    }
    const fs::path& dir() const { return dir_.path(); }
    const std::vector<std::string>& texts() const { return texts_; }

  private:
    pelmora::testing::TempDir dir_;
    std::vector<std::string> texts_;
};

// The files are generated on the first call and shared by every benchmark in the process. The
// folder object lives until the program ends, so references to it stay valid throughout.
const Library& library() {
    static const Library lib;
    return lib;
}

// The floor: list the folder and read every matching file whole, nothing else.
void read_files_only(const fs::path& dir) {
    std::size_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".zwo") continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        // A file that can't be opened is left out of the total without an error.
        if (fd < 0) continue;
        std::string text;
        char buffer[64 * 1024];
        // Stops at the end of the file (0) or on an error (-1). These files are far smaller than
        // the buffer, so each normally takes one read for the data and one that returns 0.
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
        bytes += text.size();
        // Keeps the compiler from treating the text as unused, so that the cost of copying it
        // stays in the figure.
        benchmark::DoNotOptimize(text.data());
    }
    benchmark::DoNotOptimize(bytes);
}

void BM_ReadFilesOnly(benchmark::State& state) {
    for (auto _ : state) read_files_only(library().dir());
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_ReadFilesOnly)->Unit(benchmark::kMillisecond);

void BM_LoadWorkoutLibrary(benchmark::State& state) {
    // The loader takes a list of folders; here it gets just the one.
    const std::vector<fs::path> dirs = {library().dir()};
    for (auto _ : state) {
        auto entries = pelmora::storage::load_workouts_from(dirs);
        // A load that left files out would look faster than it is, so any other count marks the
        // run as failed.
        if (entries.size() != kFiles) state.SkipWithError("not every workout loaded");
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_LoadWorkoutLibrary)->Unit(benchmark::kMillisecond);

// The goal itself: reads and loads taken in turns, so that both see the same machine (a
// shared virtual machine speeds up and slows down over seconds), and their ratio.
void BM_LoadToReadRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::vector<fs::path> dirs = {library().dir()};
    // Sums over all passes. The ratio is taken from these totals at the end, so a single odd pass
    // weighs only as much as the time it took.
    Clock::duration read{}, load{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        read_files_only(library().dir());
        const auto t1 = Clock::now();
        auto entries = pelmora::storage::load_workouts_from(dirs);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(entries.data());
        read += t1 - t0;
        load += t2 - t1;
        // The reported time covers both halves. A pass with 10 ms of reading and 15 ms of loading
        // reports 25 ms and, on its own, a ratio of 1.5, within the goal of 2.
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    state.counters["load/read"] =
        std::chrono::duration<double>(load).count() / std::chrono::duration<double>(read).count();
}
BENCHMARK(BM_LoadToReadRatio)->Unit(benchmark::kMillisecond)->UseManualTime();

// Where the time goes: expat alone on the texts already in memory, with no handlers...
void BM_ExpatOnly(benchmark::State& state) {
    // One parser serves all the texts, so creating and freeing it stay out of the timed loop.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    for (auto _ : state) {
        for (const auto& text : library().texts()) {
            // A parser that has been given its final piece accepts no more input until it is
            // reset.
            XML_ParserReset(parser, "UTF-8");
            // The salt has to be set before parsing starts, and a reset clears it, so it is given
            // again for each text. With a fixed value expat need not generate one.
            XML_SetHashSalt(parser, 42);
            // The last argument says that this is the whole document, so a text that broke off
            // early would count as an error.
            if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK) {
                state.SkipWithError("expat failed");
            }
        }
    }
    XML_ParserFree(parser);
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_ExpatOnly)->Unit(benchmark::kMillisecond);

// ...and the workout reader (the quick reader for these plain files) with expansion, still
// without touching the disk.
void BM_ParseAndExpandOnly(benchmark::State& state) {
    // One reader is kept for all texts and passes, so setting it up is not timed.
    pelmora::storage::ZwoReader reader;
    for (auto _ : state) {
        for (const auto& text : library().texts()) {
            // Works on the same texts as BM_ExpatOnly, so the two figures can be compared
            // directly.
            auto doc = reader.parse(text);
            auto* parsed = std::get_if<pelmora::storage::ZwoDocument>(&doc);
            if (!parsed) state.SkipWithError("parse failed");
            auto segments = pelmora::core::expand_blocks(parsed->blocks);
            benchmark::DoNotOptimize(segments);
        }
    }
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_ParseAndExpandOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
