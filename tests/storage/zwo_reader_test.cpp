/*
 * Exercises parse_zwo and ZwoReader on XML built in memory: error texts with their positions,
 * external and internal entities, deep nesting, and the tags and text events of blocks. Each parse
 * yields either a ZwoDocument or an error string, and the tests first establish which of the two
 * they hold. Where both parse and parse_with_expat are run on one input, the aim is that the two
 * paths cannot drift apart.
 */
#include "storage/zwo_reader.hpp"
#include "support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::storage {
namespace {

using pelmora::testing::TempDir;
using pelmora::testing::write_file;

// Turns a successful parse into the text "(parsed)", so a test that expects an error fails with a
// readable mismatch instead of an exception from the variant.
std::string parse_error(std::string_view xml) {
    auto result = parse_zwo(xml);
    if (auto* error = std::get_if<std::string>(&result)) return *error;
    return "(parsed)";
}

TEST(ZwoReader, SyntaxErrorsCarryExpatsText) {
    // Columns count from 1. Here <w><name>x fills columns 1 to 10 and the two characters "</" fill
    // 11 and 12, so the mismatched name begins at column 13.
    EXPECT_EQ(parse_error("<w><name>x</w>"),
              "XML parse error: mismatched tag at line 1, column 13");
    EXPECT_EQ(parse_error(""), "XML parse error: no element found at line 1, column 1");
    // The nine characters of <w><name> come first, so the position is that of the ampersand.
    EXPECT_EQ(parse_error("<w><name>&nbsp;</name></w>"),
              "XML parse error: undefined entity at line 1, column 10");
    // rfind with start position 0 can match only at the very beginning, so this checks the prefix
    // and leaves the rest of expat's wording open.
    EXPECT_EQ(parse_error(R"(<w><SteadyState Duration=60/></w>)").rfind("XML parse error: ", 0),
              0u);
}

TEST(ZwoReader, ExternalEntitiesAreNeverLoaded) {
    TempDir dir;
    // The file has to exist: with a missing file, an error would not show whether the reader had
    // tried to open it.
    write_file(dir / "secret.txt", "Leaked");
    const std::string uri = "file://" + (dir / "secret.txt").string();
    EXPECT_THAT(
        parse_error("<!DOCTYPE w [<!ENTITY e SYSTEM \"" + uri + "\">]><w><name>&e;</name></w>"),
        ::testing::StartsWith("XML parse error: error in processing external entity reference"));
    // An external DTD is not fetched either; its absence is no error.
    auto parsed = parse_zwo("<!DOCTYPE w SYSTEM \"" + uri + "\"><w><name>Plain</name></w>");
    // The text "Leaked" is not a valid DTD, so a reader that fetched the file would fail here
    // instead of returning a document.
    ASSERT_TRUE(std::holds_alternative<ZwoDocument>(parsed));
    EXPECT_EQ(std::get<ZwoDocument>(parsed).name, "Plain");
}

TEST(ZwoReader, EntityExpansionBombIsRefusedQuickly) {
    // The base entity is 12 bytes long. Each further level names the one below it ten times, so a1
    // stands for 120 bytes, a2 for 1200, and so on, while the document itself stays below one
    // kilobyte.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a0 \"lollollollol\">";
    for (int i = 1; i <= 10; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><w><name>&a10;</name></w>";  // 12 * 10^10 bytes if expanded
    const auto started = std::chrono::steady_clock::now();
    const auto error = parse_error(bomb);
    EXPECT_THAT(error, ::testing::StartsWith("XML parse error: limit on input amplification"));
    // The steady clock cannot be set back or forward during the test. The bound is wide because it
    // only has to tell a refusal from a real expansion.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

    // A small, honest internal entity still works.
    auto ok = parse_zwo("<!DOCTYPE w [<!ENTITY t \"Tempo\">]><w><category>&t;</category></w>");
    ASSERT_TRUE(std::holds_alternative<ZwoDocument>(ok));
    EXPECT_EQ(std::get<ZwoDocument>(ok).category, "Tempo");
}

TEST(ZwoReader, DeepNestingIsParsedWithoutRecursion) {
    // The name stands above the nested elements and the block at their very bottom, so finding
    // both shows that the whole depth was walked.
    std::string xml = "<w><name>Deep</name>";
    // A parser that called itself once per element would need this many nested stack frames.
    constexpr int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i) xml += "<d>";
    xml += "<workout><Ramp Duration=\"8\"/></workout>";
    for (int i = 0; i < kDepth; ++i) xml += "</d>";
    xml += "</w>";
    ZwoReader reader;
    // Both parses have finished before the first check runs, and the list lives until the loop
    // ends, so doc may point into result.
    for (const auto& result : {reader.parse(xml), reader.parse_with_expat(xml)}) {
        const auto* doc = std::get_if<ZwoDocument>(&result);
        ASSERT_NE(doc, nullptr) << std::get<std::string>(result);
        EXPECT_EQ(doc->name, "Deep");
        ASSERT_EQ(doc->blocks.size(), 1u);
        EXPECT_EQ(doc->blocks[0].duration, 8u);
    }
}

// The tags and the blocks' text events, which the builder writes back; read alike by both
// readers (the plain one declines values with entities or line ends).
TEST(ZwoReader, TagsAndTextEventsOfTheBlocks) {
    using Texts = std::vector<std::vector<core::BlockText>>;
    // The outer vector of texts has one entry per expected block, even for a block without
    // messages. In the first case that is two messages for the SteadyState and an empty entry for
    // the FreeRide, so its length is also the expected number of blocks.
    struct Case {
        const char* xml;
        std::vector<std::string> tags;
        Texts texts;  // per block
    };
    // The second and third cases differ in how a line end is written: the reference &#10; stays a
    // newline in the value, while a literal newline is normalised to a space, giving "a b".
    const Case cases[] = {
        {R"(<w><tags><tag name="FTP"/><tag name="Long"/></tags><workout>)"
         R"(<SteadyState Duration="60" Power="0.5"><textevent timeoffset="10" message="Go"/>)"
         R"(<textevent timeoffset="50" message="Nearly" duration="5"/></SteadyState>)"
         R"(<FreeRide Duration="30"/></workout></w>)",
         {"FTP", "Long"},
         Texts{{{10, "Go", std::nullopt}, {50, "Nearly", 5u}}, {}}},
        {R"(<w><tags><tag name="A &amp; B"/></tags><workout><Ramp Duration="60">)"
         R"(<TextEvent timeoffset="5" message="Line&#10;two &quot;x&quot;"/></Ramp></workout></w>)",
         {"A & B"},
         Texts{{{5, "Line\ntwo \"x\"", std::nullopt}}}},
        {"<w><workout><Ramp Duration=\"60\"><textevent timeoffset=\"5\" message=\"a\nb\"/>"
         "</Ramp></workout></w>",
         {},
         Texts{{{5, "a b", std::nullopt}}}},
        // A tag outside <tags>, text events outside a block or without a time or a message,
        // and one nested deeper are not the blocks' messages.
        {R"(<w><tag name="Loose"/><workout><textevent timeoffset="1" message="Loose"/>)"
         R"(<SteadyState Duration="60" Power="0.5"><textevent message="No time"/>)"
         R"(<textevent timeoffset="2"/><x><textevent timeoffset="3" message="Deep"/></x>)"
         R"(</SteadyState><textevent timeoffset="4" message="After"/></workout></w>)",
         {},
         Texts{{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto result = parse_zwo(c.xml);
        const auto* doc = std::get_if<ZwoDocument>(&result);
        ASSERT_NE(doc, nullptr) << std::get<std::string>(result);
        EXPECT_EQ(doc->tags, c.tags);
        // Fatal on purpose, since the loop below indexes the blocks by the length of the expected
        // list.
        ASSERT_EQ(doc->blocks.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(doc->blocks[i].texts, c.texts[i]);
        ZwoReader reader;
        // The whole results are compared, so fields that the case does not spell out must agree as
        // well.
        EXPECT_EQ(reader.parse(c.xml), reader.parse_with_expat(c.xml));
    }
}

}  // namespace
}  // namespace pelmora::storage
