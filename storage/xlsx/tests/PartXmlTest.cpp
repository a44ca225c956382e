// The reading layer: names matched by namespace whatever the prefix, scopes
// that rebind a prefix, and the converters of attribute texts.

#include "storage/xlsx/PartXml.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace XlsxTest {

using namespace Xlsm::Xml;

TEST(XlsxPartXml, NamesMatchByNamespaceInTheirScope)
{
    // The main namespace is bound to m and the relationships one to q, so nothing can match by a
    // customary prefix. Inside ext the default namespace is another one, and r is never declared.
    const CPart part(XmlLib::Parser::Parse(
        "<?xml version=\"1.0\"?><m:workbook xmlns:m=\"" + std::string(MainNs) + "\" xmlns:q=\"" + std::string(RelNs) +
        "\"><m:extLst><ext xmlns=\"urn:other\"><sheets/></ext></m:extLst>"
        "<m:Sheets><m:sheet q:id=\"rId1\" id=\"plain\" r:id=\"unbound\" name=\"A&amp;B\"/></m:Sheets>"
        "<other:sheets xmlns:other=\"urn:other\"/></m:workbook>"));
    const CElement workbook = part.Root(MainNs, "workbook");
    ASSERT_TRUE(workbook);
    EXPECT_FALSE(part.Root("urn:other", "workbook"));
    EXPECT_FALSE(workbook.Child(MainNs, "extLst").Child(MainNs, "ext"));
    EXPECT_TRUE(workbook.Child(MainNs, "extLst").Child("urn:other", "ext").Child("urn:other", "sheets"));
    // Only m:Sheets counts: other:sheets has a foreign namespace, and the sheets inside ext is no
    // direct child.
    EXPECT_EQ(workbook.Children(MainNs, "sheets").size(), 1u);  // local names ignore case
    const CElement sheet = workbook.Child(MainNs, "sheets").Child(MainNs, "sheet");
    // Three attributes end in id. The one with prefix q is the relationship's, the bare one has no
    // namespace, and the unbound r:id must not pass for either.
    EXPECT_EQ(sheet.AttributeOr(RelNs, "id"), "rId1");
    EXPECT_EQ(sheet.AttributeOr(NoNs, "id"), "plain");
    EXPECT_EQ(sheet.AttributeOr(NoNs, "name"), "A&B");
    EXPECT_EQ(sheet.Attribute(NoNs, "missing"), std::nullopt);
    // The node beneath goes by names as written, prefix included, and gives attribute texts in
    // UTF-16.
    EXPECT_EQ(NodeOf(sheet)->AttributeText("name"), u"A&B");
    EXPECT_EQ(NodeOf(workbook)->Name(), "m:workbook");
}

TEST(XlsxPartXml, StrictNamespacesNameTheSameElements)
{
    const CPart part(XmlLib::Parser::Parse(
        "<workbook xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
        "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"><sheets><sheet r:id=\"rId4\"/>"
        "</sheets></workbook>"));
    // Both the elements and the attribute are found through the same constants as in the usual
    // form, so callers need no second lookup.
    EXPECT_EQ(part.Root(MainNs, "workbook").Child(MainNs, "sheets").Child(MainNs, "sheet").AttributeOr(RelNs, "id"),
              "rId4");
}

// A text read in pieces: a CR that ends one piece and the LF that opens the
// next are one line end.
TEST(XlsxPartXml, LineEndsNormaliseAcrossPieces)
{
    // In the third case the CR opening the second piece is a new line end, not the partner of the
    // CR before it; only its own LF is swallowed. The reference &#13; is no literal CR and stays.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a\r\nb\rc&#13;"}, "a\nb\nc&#13;"},
        {{"a\r", "\nb"}, "a\nb"},
        {{"a\r", "\r\n", "b\r"}, "a\n\nb\n"},
        {{"\r", "\n", "\n"}, "\n\n"},
    };
    for (const auto& [pieces, expected] : cases) {
        std::string whole, joined;
        // The flag carries a final CR over to the next piece, so it lives outside the inner loop
        // and starts afresh for each text.
        bool afterCr = false;
        for (std::string piece : pieces) {
            whole += piece;
            // The piece is normalised in place and may shrink, even to nothing when it is just the
            // LF of a split pair. The returned length is what counts.
            piece.resize(NormaliseLineEnds(piece.data(), piece.size(), afterCr));
            joined += piece;
        }
        EXPECT_EQ(joined, expected);
        NormaliseLineEnds(whole);
        EXPECT_EQ(whole, expected);
    }
}

TEST(XlsxPartXml, ConvertersReadOnlyWhatTheyUnderstand)
{
    // The second argument is the fallback. These four pass the opposite of the expected result, so
    // the answer must come from the text; "yes" is not understood and gives the fallback.
    EXPECT_TRUE(ToBool("1", false));
    EXPECT_TRUE(ToBool("TRUE", false));
    EXPECT_FALSE(ToBool("0", true));
    EXPECT_FALSE(ToBool("false", true));
    EXPECT_TRUE(ToBool("yes", true));
    EXPECT_EQ(ToInteger("-12"), -12);
    EXPECT_EQ(ToInteger("+7"), 7);
    // The whole text has to be a number that fits: there is no reading of 1 from "1,234", and
    // overflow gives no value instead of a clamped one.
    EXPECT_EQ(ToInteger("1,234"), std::nullopt);
    EXPECT_EQ(ToInteger("99999999999999999999"), std::nullopt);
    EXPECT_EQ(ToInteger(""), std::nullopt);
    EXPECT_EQ(ToDouble("0.0001"), 0.0001);
    EXPECT_EQ(ToDouble("1e-3"), 0.001);
    EXPECT_EQ(ToDouble("inf"), std::nullopt);
    EXPECT_EQ(ToDouble("1.5x"), std::nullopt);
    // XML Schema's white space around a value is no part of it; inside it
    // stays.
    EXPECT_EQ(SchemaTrimmed(" \t a b\r\n"), "a b");
    EXPECT_EQ(SchemaTrimmed(" \n\t "), "");
    EXPECT_EQ(SchemaTrimmed("x"), "x");
    // Numbers and booleans are trimmed before conversion, so a text of blanks alone is as empty as
    // "".
    EXPECT_EQ(ToInteger("\n 7 \t"), 7);
    EXPECT_EQ(ToInteger("1 2"), std::nullopt);
    EXPECT_EQ(ToInteger("   "), std::nullopt);
    EXPECT_TRUE(ToBool(" true\n", false));
}

} // namespace XlsxTest
