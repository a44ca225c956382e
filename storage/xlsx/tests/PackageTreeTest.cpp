// The package tree of a save: entry order, lookups, relationships, and parts
// that nobody edits written back as they were read.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartXml.h"
#include "storage/xlsx/Targets.h"
#include "storage/xlsx/WorkbookPart.h"

#include "foundation/Utf.h"
#include "platform/Zip.h"

#include <filesystem>
#include <unistd.h>

namespace XlsxTest {

namespace {

// Packs the entries into an archive in memory and builds the tree from it, so no test here needs a
// file on disk. The reader is a local and is gone on return: whatever a test saves or asks of the
// tree afterwards has to work without it.
void XlsxReadTree(const Entries& entries, Xlsm::CRoot& root)
{
    Platform::ZipReader zip = Platform::ZipReader::FromBytes(MakePackage(entries));
    Xlsm::Load::ReadPackage(zip, root);
}

} // namespace

TEST(XlsxPackageTree, EntriesAreGroupedByFolderInFirstSeenOrder)
{
    Xlsm::CRoot root;
    XlsxReadTree({{"xl/workbook.xml", "<workbook/>"},
                  {"docProps/app.xml", "<Properties/>"},
                  {"xl/styles.xml", "<styleSheet/>"},
                  {"xl/media/", ""},
                  {"xl/media/image1.png", "\x89PNG"}},
                 root);
    // The folder xl is seen first, so styles.xml moves ahead of docProps/app.xml although it came
    // after it in the archive. The bare folder entry xl/media/ is not written as an entry of its
    // own.
    EXPECT_EQ(EntryNames(Xlsm::Save::PackageBytes(root)),
              (std::vector<std::string>{"xl/workbook.xml", "xl/styles.xml", "xl/media/image1.png", "docProps/app.xml"}));

    // Lookup ignores case, while the item found still reports its path in the case the archive
    // used.
    Xlsm::CItem* found = Xlsm::Utils::FindItem(root, u"XL/Workbook.XML");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Path(), u"xl/workbook.xml");
    EXPECT_NE(Xlsm::AsDataFile(found), nullptr);
    EXPECT_NE(Xlsm::AsBinaryFile(Xlsm::Utils::FindItem(root, u"xl/media/image1.png")), nullptr);
    EXPECT_EQ(Xlsm::Utils::FindItem(root, u"xl/missing.xml"), nullptr);
    // An empty path finds nothing, not the root folder.
    EXPECT_EQ(Xlsm::Utils::FindItem(root, u""), nullptr);
    // A renamed part is found by its new name only, a removed one not at all.
    found->SetName(u"book.xml");
    EXPECT_EQ(Xlsm::Utils::FindItem(root, u"xl/workbook.xml"), nullptr);
    EXPECT_EQ(Xlsm::Utils::FindItem(root, u"xl/BOOK.xml"), found);
    // Removal goes through the parent folder. The pointer is not used after this, and the sibling
    // styles.xml must still be found.
    found->Parent()->Remove(found);
    EXPECT_EQ(Xlsm::Utils::FindItem(root, u"xl/book.xml"), nullptr);
    EXPECT_NE(Xlsm::Utils::FindItem(root, u"xl/styles.xml"), nullptr);
}

TEST(XlsxPackageTree, WorksheetRowsStayInTheArchiveUntilNeeded)
{
    const std::string sheet = "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                              "spreadsheetml/2006/main\"><cols/>\n<sheetData>\n  <row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                              "</row><!-- two --><row r=\"2\"><c r=\"A2\" t=\"str\"><v><![CDATA[<x>]]></v></c></row>\n"
                              "</sheetData><pageMargins left=\"1\"/></worksheet>";
    // The byte order mark stands only in the archive's entry. The checks below compare with the
    // text without it, so a save drops the mark and keeps everything else, including white space,
    // the comment and the CDATA section.
    const Entries entries = {{"xl/worksheets/sheet1.xml", "\xEF\xBB\xBF" + sheet}};
    // Written back untouched: the rows come from the archive again.
    Xlsm::CRoot untouched;
    XlsxReadTree(entries, untouched);
    EXPECT_EQ(ReadPackageEntries(Xlsm::Save::PackageBytes(untouched)).at("xl/worksheets/sheet1.xml"), sheet);
    // Asked for, the document holds the whole part.
    Xlsm::CRoot asked;
    XlsxReadTree(entries, asked);
    auto* part = Xlsm::AsDataFile(Xlsm::Utils::FindItem(asked, u"xl/worksheets/sheet1.xml"));
    ASSERT_NE(part, nullptr);
    // Asking for the document is what makes the part read its rows; the untouched tree above never
    // does so.
    const Xlsm::Xml::CPart parsed(part->Document());
    // Children gives elements only. The comment between the two rows is not counted, so rows[1] is
    // row 2, and the size is asserted before it is indexed.
    const auto rows = parsed.Root(Xlsm::Xml::MainNs, "worksheet").Child(Xlsm::Xml::MainNs, "sheetData").Children();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Child(Xlsm::Xml::MainNs, "c").Child(Xlsm::Xml::MainNs, "v").Text(), "<x>");
    // Reading the document does not reformat the part: its text is still the source, not a fresh
    // serialisation.
    EXPECT_EQ(part->Text(), sheet);
}

// A save's read steps over a worksheet's rows and leaves a string table's
// entries unread: whatever they hold, they are written back as read, and a
// part asked for is read whole, as a part without held content is: one
// that does not parse keeps its bytes and says why.
TEST(XlsxPackageTree, HeldContentIsCheckedOnlyWhenAskedFor)
{
    const std::string main = " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // Each case names one part of a package that holds nothing else. As 0 children stands for a
    // part that does not parse, a sound part whose held element is empty cannot be expressed here.
    struct HeldCase {
        const char* name;
        const char* path;
        std::string text;
        size_t children;  // of the held element once read whole; 0: does not parse
    };
    // The first case puts the end tag of sheetData inside an attribute value and inside a comment.
    // A scan that stopped at either would lose row 2 and take the rest of the rows for what
    // follows them. The other cases cover a broken end tag, text around the string table's root,
    // and a table that ends in mid-entry.
    const HeldCase cases[] = {
        {"rows with a raw > and an end tag in a comment and a value", "xl/worksheets/sheet1.xml",
         "<worksheet" + main + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"str\" x=\"</sheetData>\"><v>a>b</v></c></row>"
         "<!-- </sheetData> --><row r=\"2\"/></sheetData><mergeCells/></worksheet>", 2},
        {"rows with a broken end tag", "xl/worksheets/sheet1.xml",
         "<worksheet" + main + "><sheetData><row r=\"1\"><c r=\"A1\"/></row</sheetData><mergeCells/></worksheet>", 0},
        {"table entries with a comment after the root", "xl/sharedStrings.xml",
         "<?xml version=\"1.0\"?>\n<sst" + main + ">\n <si><t>a</t></si><si><r><t>b</t></r></si></sst><!-- end -->", 2},
        {"table cut off", "xl/sharedStrings.xml", "<sst" + main + "><si><t>a</t></si><si><t>b", 0},
    };
    for (const HeldCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::u16string path = Utils::DecodeUtf8(test.path);
        Xlsm::CRoot untouched;
        XlsxReadTree({{test.path, test.text}}, untouched);
        // This holds for the cases that do not parse as well: a save alone reports nothing about
        // them and changes no byte.
        EXPECT_EQ(ReadPackageEntries(Xlsm::Save::PackageBytes(untouched)).at(test.path), test.text);

        // A second tree is needed because asking for the document changes what the part holds; the
        // first one has to stay unasked for its save to prove anything.
        Xlsm::CRoot asked;
        XlsxReadTree({{test.path, test.text}}, asked);
        auto* part = Xlsm::AsDataFile(Xlsm::Utils::FindItem(asked, path));
        ASSERT_NE(part, nullptr);
        // After the failed read the part has no document but a reason, and a save made after that
        // attempt still writes the source text.
        if (test.children == 0) {
            EXPECT_FALSE(part->Document());
            EXPECT_FALSE(part->Failure().empty());
            EXPECT_EQ(ReadPackageEntries(Xlsm::Save::PackageBytes(asked)).at(test.path), test.text);
            continue;
        }
        ASSERT_TRUE(part->Document());
        const Xlsm::Xml::CPart parsed(part->Document());
        const Xlsm::Xml::CElement sheet = parsed.Root(Xlsm::Xml::MainNs, "worksheet");
        // A root of another name comes back as an empty element that tests false. For the string
        // table the worksheet lookup therefore fails and the sst root is itself the held element.
        const Xlsm::Xml::CElement held =
            sheet ? sheet.Child(Xlsm::Xml::MainNs, "sheetData") : parsed.Root(Xlsm::Xml::MainNs, "sst");
        EXPECT_EQ(held.Children().size(), test.children);
        // The element after the rows is there too, so reading went on at the right place behind
        // the held content.
        if (sheet)
            EXPECT_TRUE(sheet.Child(Xlsm::Xml::MainNs, "mergeCells"));
    }
}

TEST(XlsxPackageTree, UntouchedPartsAreWrittenAsRead)
{
    // The CR LF, the single quotes, the blank before the bracket and the comment would all be at
    // risk if the part were parsed and written anew.
    const std::string workbook = "<?xml version=\"1.0\"?>\r\n<workbook a='1' >\n  <!-- kept -->\n  <x>1,234</x>\n</workbook>";
    // The unclosed br is not well-formed XML, yet the drawing is accepted. It is the one part of
    // the five whose text changes: br comes out closed.
    const std::string vml = "<xml><v:shape><p>one<br>two</p></v:shape></xml>";
    const std::string broken = "<worksheet><unclosed></worksheet>";
    Xlsm::CRoot root;
    XlsxReadTree({{"xl/workbook.xml", "\xEF\xBB\xBF" + workbook},
                  {"xl/drawings/vmlDrawing1.VML", vml},
                  {"xl/worksheets/sheet1.xml", broken},
                  {"xl/vbaProject.bin", std::string("\0\1\2", 3)},
                  {"customXml/item1", "<data/>"}},
                 root);
    const auto written = ReadPackageEntries(Xlsm::Save::PackageBytes(root));
    EXPECT_EQ(written.at("xl/workbook.xml"), workbook);
    EXPECT_EQ(written.at("xl/drawings/vmlDrawing1.VML"), "<xml><v:shape><p>one<br />two</p></v:shape></xml>");
    EXPECT_EQ(written.at("xl/worksheets/sheet1.xml"), broken);
    // The length is given because the literal starts with a zero byte; without it the string would
    // be empty and the check would compare nothing.
    EXPECT_EQ(written.at("xl/vbaProject.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(written.at("customXml/item1"), "<data/>");
    auto* sheet = Xlsm::AsDataFile(Xlsm::Utils::FindItem(root, u"xl/worksheets/sheet1.xml"));
    ASSERT_NE(sheet, nullptr);
    // A part that does not parse stays in the tree as a data file, with no document and with a
    // reason to show.
    EXPECT_FALSE(sheet->Document());
    EXPECT_FALSE(sheet->Failure().empty());
}

TEST(XlsxPackageTree, RelationshipsTakeTheLowestFreeIdAndLeaveByAnyCase)
{
    Xlsm::CRoot root;
    XlsxReadTree({{"xl/workbook.xml", "<workbook/>"},
                  {"xl/_rels/workbook.xml.rels",
                   RelsXml("<Relationship Id=\"rId1\" Type=\"t/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                           "<Relationship Id=\"rId3\" Type=\"t/calcChain\" Target=\"calcChain.xml\"/>")}},
                 root);
    auto* workbook = Xlsm::AsDataFile(Xlsm::Utils::FindItem(root, u"xl/workbook.xml"));
    Xlsm::CRelationsFile* relations = workbook->Relations();
    ASSERT_NE(relations, nullptr);
    EXPECT_EQ(relations->Map().size(), 2u);
    // With rId1 and rId3 taken, the gap at rId2 is filled first. After that 1 to 3 are taken, so
    // the next Add gives rId4.
    EXPECT_EQ(relations->Add(u"t/vbaProject", u"vbaProject.bin"), u"rId2");
    EXPECT_EQ(relations->Add(u"t/other", u"x.xml"), u"rId4");
    relations->Remove(u"RID3");  // the map keeps Ids with their case
    // Still rId1 to rId4: the differently cased Id matched none of them, and removing an unknown
    // Id does no harm.
    EXPECT_EQ(relations->Map().size(), 4u);
    relations->Remove(u"rId3");
    EXPECT_EQ(relations->Map().count(u"rId3"), 0u);

    const std::string text = relations->Text();
    EXPECT_EQ(text.find("rId3"), std::string::npos);
    EXPECT_NE(text.find("<Relationship Id=\"rId2\" Type=\"t/vbaProject\" Target=\"vbaProject.bin\" />"), std::string::npos);
    // Reading its own text back gives rId1, rId2 and rId4 again, three entries and not six.
    relations->Parse(text);
    EXPECT_EQ(relations->Map().size(), 3u);
}

TEST(XlsxPackageTree, TargetsResolveRelativeUpwardAndAbsolute)
{
    // A target is taken from the folder of its source. From xl/workbook.xml, ./a/../b.xml enters a
    // and leaves it again, giving xl/b.xml. Two steps up from xl would pass the root, so the
    // result is empty, as it is for an empty target.
    const struct {
        const char16_t* source;
        const char16_t* target;
        const char16_t* path;
    } cases[] = {
        {u"xl/workbook.xml", u"worksheets/sheet1.xml", u"xl/worksheets/sheet1.xml"},
        {u"xl/workbook.xml", u"/xl/worksheets/sheet2.xml", u"xl/worksheets/sheet2.xml"},
        {u"xl/worksheets/sheet1.xml", u"../drawings/drawing1.xml", u"xl/drawings/drawing1.xml"},
        {u"xl/workbook.xml", u"./a/../b.xml", u"xl/b.xml"},
        {u"xl/workbook.xml", u"../../etc/passwd", u""},
        {u"xl/workbook.xml", u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Xlsm::ResolveTarget(c.source, c.target), c.path) << Xlsm::Xml::Narrow(c.target);
    // The relationships of a part lie in a _rels folder beside it; for a part at the root no
    // folder comes before _rels.
    EXPECT_EQ(Xlsm::Load::RelsPath(u"xl/drawings/drawing1.xml"), u"xl/drawings/_rels/drawing1.xml.rels");
    EXPECT_EQ(Xlsm::Load::RelsPath(u"workbook.xml"), u"_rels/workbook.xml.rels");
}

// Entry names are names, never paths on this machine: a package naming
// entries above its root or at absolute places is read and written in
// memory only, and its save writes no name that climbs out of the package.
TEST(XlsxPackageTree, EntryNamesNeverReachTheFileSystem)
{
    // The process id keeps the name unique, so a file left by another run cannot make the
    // existence checks below fail.
    const std::string outside = "xlsx-tree-escape-" + std::to_string(::getpid()) + ".xml";
    Xlsm::CRoot root;
    XlsxReadTree({{"../" + outside, "<a/>"},
                  {"/tmp/" + outside, "<b/>"},
                  {"xl/workbook.xml", "<workbook/>"},
                  {"xl/media/../../../up.bin", "c"},
                  {"xl/./media/../image9.png", "d"},
                  {"xl\\..\\..\\back.bin", "e"},
                  {"customXml/item1.xml", "<f/>"}},
                 root);
    // Saved, only names inside the package are written, each normalised.
    const std::vector<std::string> names = EntryNames(Xlsm::Save::PackageBytes(root));
    const auto written = ReadPackageEntries(Xlsm::Save::PackageBytes(root));
    for (const std::string& name : names)
        EXPECT_TRUE(name.find("..") == std::string::npos && name.find('\\') == std::string::npos &&
                    name.find("./") == std::string::npos && !name.starts_with('/'))
            << name;
    EXPECT_EQ(written.count("xl/workbook.xml"), 1u);
    EXPECT_EQ(written.count("customXml/item1.xml"), 1u);
    // In xl/./media/../image9.png the dot is dropped and media is cancelled by the step up, which
    // leaves xl/image9.png.
    EXPECT_EQ(written.count("xl/image9.png"), 1u);
    EXPECT_EQ(written.count("../" + outside), 0u);
    // Taken as a path, the first entry's name would land in the parent of the current folder, so
    // that is where to look.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path().parent_path() / outside));
    EXPECT_FALSE(std::filesystem::exists("/tmp/" + outside));
}

// More sheets than 16-bit indexes: the surplus gets no index (0) instead of
// wrapping around onto taken ones.
TEST(XlsxPackageTree, SheetIndexesRunOutWithoutWrapping)
{
    std::string sheets = "<sheet sheetId=\"65534\"/>";
    for (int i = 0; i < 65535; ++i)
        sheets += "<sheet/>";
    // The text declares no namespace, yet lookups by MainNs must find its elements, or the size
    // asserted below would be 0.
    const Xlsm::Xml::CPart part(XmlLib::Parser::Parse("<sheets>" + sheets + "</sheets>"));
    const auto indexes = Xlsm::SheetIndexes(part.Root(Xlsm::Xml::MainNs, "sheets").Children());
    ASSERT_EQ(indexes.size(), 65536u);
    // The first sheet keeps the 65534 it claims. The next 65533 sheets, at positions 1 to 65533,
    // take 1 to 65533 in order. By then 65534 is taken, so the last two sheets get 0.
    EXPECT_EQ(indexes[0], 65534);
    EXPECT_EQ(indexes[1], 1);
    EXPECT_EQ(indexes[65533], 65533);
    EXPECT_EQ(indexes[65534], 0);
    EXPECT_EQ(indexes[65535], 0);
}

} // namespace XlsxTest
