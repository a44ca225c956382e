// Worksheet parts as a hand-written producer stores them, with a raw '>'
// in element text, in attribute values and in markup, written by Python's
// zipfile: the texts read exactly whatever size the pieces of the part come
// in, at every cut. The parts are larger than one entry may be when read
// whole, so they load only as they are read in pieces: a piece reader that
// spoils the part fails the load instead of falling back on the whole read.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Sheets.h"
#include "model/ValidationRule.h"
#include "model/ValidationRules.h"
#include "platform/Zip.h"
#include "platform/tests/PeerTool.h"
#include "storage/xlsx/Loader.h"

#include <tuple>

namespace XlsxTest {

namespace {

// Sheets whose rows follow a comment of 3,000, 16,300 and 16,350 bytes, so
// that the rows also straddle the cuts of large pieces; every sheet part is
// larger than the entry limit the load is given. A raw '>' also stands in
// text between the rows and in an element before them.
const char* const kWriteRawGreaterBook = R"(
import sys, zipfile
M = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
pads = [3000, 16300, 16350]
rows = ('<row r="1" o:x="p>q">'
        '<c r="A1" t="inlineStr"><is><t>a>b>>c</t></is></c>'
        '<c r="B1" t="inlineStr"><is><r><t>x></t></r><r><rPr><b/></rPr><t>>y</t></r></is></c>'
        '<c r="C1" t="str" o:note=\'say "a>b"\'><f>IF(1>0,"x>y","n")</f><v>x>y</v></c>'
        '<!-- c>d --><?pi e>f?>'
        '<c r="D1" t="str"><v><![CDATA[<p>&gt;]]>></v></c>'
        '<c r="E1" t="str"><v>--></v></c>'
        '<c r="F1" t="str"><v>?></v></c>'
        '</row> > <row r="2"><c r="A2"><v>2</v></c></row>')
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
z.writestr('[Content_Types].xml',
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    + ''.join('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % (i + 1) for i in range(len(pads)))
    + '</Types>')
z.writestr('_rels/.rels',
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % R)
z.writestr('xl/workbook.xml', '<workbook xmlns="%s" xmlns:r="%s"><sheets>' % (M, R)
    + ''.join('<sheet name="S%d" sheetId="%d" r:id="rId%d"/>' % (i + 1, i + 1, i + 1) for i in range(len(pads)))
    + '</sheets></workbook>')
z.writestr('xl/_rels/workbook.xml.rels',
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    + ''.join('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>' % (i + 1, R, i + 1) for i in range(len(pads)))
    + '</Relationships>')
for i, pad in enumerate(pads):
    z.writestr('xl/worksheets/sheet%d.xml' % (i + 1),
        '<?xml version="1.0"?>\n<worksheet xmlns="%s" xmlns:o="urn:other">' % M
        + '<!--%s-->' % ('>' * pad)
        + '<o:before>m>n</o:before><sheetData>' + rows + '</sheetData>'
        + '<dataValidations count="1"><dataValidation type="whole" operator="greaterThan" sqref="H1">'
          '<formula1>IF(A2>1,A2,0)</formula1></dataValidation></dataValidations></worksheet>')
z.close()
)";

} // namespace

class XlsxRawGreaterPeers : public CXlsxFixture {};

TEST_F(XlsxRawGreaterPeers, HandWrittenRawGreaterReadsExactlyInAnyPieces)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty())
        BRINDLE_PEER_MISSING("python3");
    const std::string source = folder + "/greater.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(python, folder, "greater", kWriteRawGreaterBook, source));
    const std::vector<uint8_t> bytes = ReadFile(Utils::DecodeUtf8(source));

    const std::tuple<int, int, std::u16string> texts[] = {
        {0, 0, u"a>b>>c"}, {0, 1, u"x>>y"}, {0, 2, u"x>y"}, {0, 3, u"<p>&gt;>"}, {0, 4, u"-->"}, {0, 5, u"?>"},
    };
    for (const size_t pieceSize : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{7}, size_t{64} << 10}) {
        auto book = NewBook();
        Platform::ZipLimits limits;
        limits.maxEntrySize = 2048;
        CXlsmStgLoader loader(*book, limits);
        loader.partPieceSize = pieceSize;
        try {
            loader.Load(bytes, u"greater.xlsx");
        } catch (const Serialization::CException& error) {
            FAIL() << pieceSize << ": " << Utils::ToUtf8(error.Message());
        }
        ASSERT_EQ(book->GetSheets().Count(), 3u);
        for (uint32_t s = 0; s < 3; ++s) {
            const auto& sheet = dynamic_cast<const Spreadsheet::Datasheet&>(*book->GetSheets().Item(s));
            for (const auto& [row, column, text] : texts) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                ASSERT_NE(cell, nullptr) << pieceSize << " sheet " << s << " column " << column;
                EXPECT_EQ(cell->Value(), _st_variant(text)) << pieceSize << " sheet " << s << " column " << column;
            }
            EXPECT_EQ(sheet.FindCell(0, 2)->FormulaText(), u"=IF(1>0,\"x>y\",\"n\")") << pieceSize << " sheet " << s;
            ASSERT_NE(sheet.FindCell(1, 0), nullptr) << pieceSize << " sheet " << s;
            EXPECT_EQ(sheet.FindCell(1, 0)->Value(), _st_variant(2.0)) << pieceSize << " sheet " << s;
            // Past the rows, where the rest of the part is read as a document.
            const auto& rules = sheet.GetValidationRules();
            ASSERT_EQ(rules.Count(), 1u) << pieceSize << " sheet " << s;
            const auto* rule = dynamic_cast<const Spreadsheet::Validation::RuleRange*>(rules.Item(0).Get());
            ASSERT_TRUE(rule && rule->Formula1()) << pieceSize << " sheet " << s;
            EXPECT_EQ(rule->Formula1()->FormulaText(), u"IF(A2>1,A2,0)") << pieceSize << " sheet " << s;
        }
    }
}

} // namespace XlsxTest
