#include "storage/zwo_reader.hpp"
#include "support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

namespace pelmora::storage {
namespace {

using pelmora::testing::TempDir;
using pelmora::testing::write_file;

std::string parse_error(std::string_view xml) {
    auto result = parse_zwo(xml);
    if (auto* error = std::get_if<std::string>(&result)) return *error;
    return "(parsed)";
}

TEST(ZwoReader, SyntaxErrorsCarryExpatsText) {
    EXPECT_EQ(parse_error("<w><name>x</w>"),
              "XML parse error: mismatched tag at line 1, column 13");
    EXPECT_EQ(parse_error(""), "XML parse error: no element found at line 1, column 1");
    EXPECT_EQ(parse_error("<w><name>&nbsp;</name></w>"),
              "XML parse error: undefined entity at line 1, column 10");
    EXPECT_EQ(parse_error(R"(<w><SteadyState Duration=60/></w>)").rfind("XML parse error: ", 0),
              0u);
}

TEST(ZwoReader, ExternalEntitiesAreNeverLoaded) {
    TempDir dir;
    write_file(dir / "secret.txt", "Leaked");
    const std::string uri = "file://" + (dir / "secret.txt").string();
    EXPECT_THAT(
        parse_error("<!DOCTYPE w [<!ENTITY e SYSTEM \"" + uri + "\">]><w><name>&e;</name></w>"),
        ::testing::StartsWith("XML parse error: error in processing external entity reference"));
    // An external DTD is not fetched either; its absence is no error.
    auto parsed = parse_zwo("<!DOCTYPE w SYSTEM \"" + uri + "\"><w><name>Plain</name></w>");
    ASSERT_TRUE(std::holds_alternative<ZwoDocument>(parsed));
    EXPECT_EQ(std::get<ZwoDocument>(parsed).name, "Plain");
}

TEST(ZwoReader, EntityExpansionBombIsRefusedQuickly) {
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
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

    // A small, honest internal entity still works.
    auto ok = parse_zwo("<!DOCTYPE w [<!ENTITY t \"Tempo\">]><w><category>&t;</category></w>");
    ASSERT_TRUE(std::holds_alternative<ZwoDocument>(ok));
    EXPECT_EQ(std::get<ZwoDocument>(ok).category, "Tempo");
}

TEST(ZwoReader, DeepNestingIsParsedWithoutRecursion) {
    std::string xml = "<w><name>Deep</name>";
    constexpr int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i) xml += "<d>";
    xml += "<workout><Ramp Duration=\"8\"/></workout>";
    for (int i = 0; i < kDepth; ++i) xml += "</d>";
    xml += "</w>";
    ZwoReader reader;
    for (const auto& result : {reader.parse(xml), reader.parse_with_expat(xml)}) {
        const auto* doc = std::get_if<ZwoDocument>(&result);
        ASSERT_NE(doc, nullptr) << std::get<std::string>(result);
        EXPECT_EQ(doc->name, "Deep");
        ASSERT_EQ(doc->blocks.size(), 1u);
        EXPECT_EQ(doc->blocks[0].duration, 8u);
    }
}

}  // namespace
}  // namespace pelmora::storage
