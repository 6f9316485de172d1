/*
 * Compares the quick reader read_plain_zwo with the expat path of ZwoReader, over inline documents
 * and over the sample workouts on disk. Inputs fall into two groups. Where the quick reader
 * accepts, both readers must yield equal documents; where it declines, ZwoReader::parse must give
 * the very result of parse_with_expat. Expat is the reference throughout, so no expected field
 * values are written out here.
 */
#include "storage/zwo_plain_reader.hpp"
#include "storage/zwo_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;

// The quick reader must read plain files exactly as expat does.
void expect_plain_and_same(const std::string& xml) {
    // A failed ASSERT returns from this helper only, so a caller's loop still goes on to its next
    // document.
    const auto plain = read_plain_zwo(xml);
    ASSERT_TRUE(plain.has_value()) << "declined:\n" << xml;
    ZwoReader reader;
    const auto full = reader.parse_with_expat(xml);
    // The result is a variant, so a null pointer here means expat gave an error string, which the
    // next line prints.
    const auto* doc = std::get_if<ZwoDocument>(&full);
    ASSERT_NE(doc, nullptr) << std::get<std::string>(full);
    EXPECT_EQ(*plain, *doc) << xml;
}

TEST(PlainZwoReader, ReadsPlainFilesAsExpatDoes) {
    // A complete <workout> element, so it can be dropped into any root element below.
    const std::string blocks =
        R"(<workout><Warmup Duration="600" PowerLow="0.40" PowerHigh="0.70"/>)"
        R"(<IntervalsT Repeat="3" OnDuration="180" OffDuration="120" OnPower="1.1" OffPower="0.5"/>)"
        R"(<FreeRide Duration="300"/></workout>)";
    // Only agreement between the readers is checked. Odd shapes, such as a block after an empty
    // <workout/>, therefore need no statement of what the document should hold.
    const std::string cases[] = {
        "<workout_file><name>Plain</name>" + blocks + "</workout_file>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workout_file>\n  <name>Declared</name>\n" +
            blocks + "\n</workout_file>\n",
        "<?xml version='1.0' encoding='utf-8' standalone='yes' ?><w><name>Quotes</name></w>",
        // Windows line ends: "\r\n" reads as "\n" inside the kept text.
        "<w>\r\n<description>Line one\r\nLine two\rLine three</description>\r\n" + blocks +
            "</w>\r\n",
        "<w><name>Zo\xC3\xAB \xE2\x80\x94 Sweet &amp; Spot &lt;3&gt; &quot;x&apos;</name></w>",
        // A comment splits the text; the last non-empty run wins.
        "<!-- before --><w><name>First<!-- c -->Second</name><!-- - --></w><!-- after -->",
        "<w><workout/><SteadyState Duration = '60'\tPower=\"0.7\" Ignored=\"a>b\" /></w>",
        "<w><name>  </name><author>  A  </author><category/><x><name>Inner</name></x></w>",
        "<w><workout><workout_extra/><Ramp Duration=\"+90\" PowerLow=\"1e-1\"/></workout>"
        "<Ramp Duration=\"30\"/></w>",
        "<w\n>\n<name\n>N</name\n></w\n>",
        "<w><tags><tag name=\"FTP\"/></tags><workout><Ramp Duration=\"60\">"
        "<textevent timeoffset=\"1\" message=\"Go\" duration=\"4\"/></Ramp></workout></w>",
    };
    for (const auto& xml : cases) expect_plain_and_same(xml);
}

TEST(PlainZwoReader, ReadsEverySampleWorkout) {
    // Counted so that the test cannot pass on a directory that holds no workouts.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TORVEL_SOURCE_DIR) / "workouts")) {
        if (entry.path().extension() != ".zwo") continue;
        // Binary mode keeps the line ends as stored, because their handling is part of what is
        // compared.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SCOPED_TRACE(entry.path().string());
        expect_plain_and_same(text.str());
        ++files;
    }
    // A lower bound lets samples be added without touching this test.
    EXPECT_GE(files, 6);
}

// Beyond the plain form, or not well formed: the quick reader declines and expat decides,
// so the outcome (document or error text) is expat's.
TEST(PlainZwoReader, DeclinesAnythingElseAndExpatDecides) {
    // Declining does not mean the file is bad: character references and CDATA are well-formed XML
    // that expat can read. Others are malformed at byte level: EF BF BF encodes U+FFFF, which XML
    // forbids, and a lone E9 is not UTF-8.
    const std::string cases[] = {
        "",
        "   ",
        "\xEF\xBB\xBF<w/>",  // byte order mark
        "<!DOCTYPE w><w/>",
        "<w><name><![CDATA[Hidden]]>Shown</name></w>",
        "<w><?pi data?></w>",
        "<?xml-stylesheet href='x'?><w/>",
        "<?xml version=\"1.1\"?><w/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><w/>",
        " <?xml version=\"1.0\"?><w/>",
        "<w><name>&#65;&#x42;</name></w>",
        "<w><name>&nbsp;</name></w>",
        "<w><name>a & b</name></w>",
        "<ns:w xmlns:ns=\"u\"><ns:name>Prefixed</ns:name></ns:w>",
        "<w><workout><SteadyState Duration=\"60\" Duration=\"90\"/></workout></w>",
        "<w><workout><SteadyState Duration=\"60\"Power=\"0.7\"/></workout></w>",
        "<w><workout><SteadyState Duration=60/></workout></w>",
        "<w><workout><SteadyState Duration=\"6<0\"/></workout></w>",
        "<w><workout><SteadyState Duration=\"&amp;\"/></workout></w>",
        // XML reads a line end in a value as a space.
        "<w><workout><Ramp Duration=\"60\"><textevent timeoffset=\"1\" message=\"a\nb\"/>"
        "</Ramp></workout></w>",
        "<w><name>Open</w>",
        "<w><name>Unclosed</name>",
        "<w/><x/>",
        "<w/>text",
        "text<w/>",
        "<w><name>bell\x07</name></w>",
        "<w><name>\xEF\xBF\xBF</name></w>",
        "<w><name>caf\xE9</name></w>",
        "<w><name>a ]]> b</name></w>",
        "<w><!-- a -- b --></w>",
        "<w><!-- a ---></w>",
        "<w><name>Caf\xC3\xA9</name>< /w>",
        "<w><1name/></w>",
        "<\xC3\xA9l\xC3\xA9ment/>",
    };
    // One reader serves all the cases, so parses also follow failed ones on the same object.
    ZwoReader reader;
    for (const auto& xml : cases) {
        SCOPED_TRACE(xml);
        EXPECT_FALSE(read_plain_zwo(xml).has_value());
        // Equality of the variants covers the alternative and its value, so an error must match in
        // its full text, position included.
        EXPECT_EQ(reader.parse(xml), reader.parse_with_expat(xml));
    }
}

}  // namespace
}  // namespace pelmora::storage
