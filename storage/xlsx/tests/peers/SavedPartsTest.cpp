// Books whose parts a save rewrites, judged by other programs: the texts
// of a large shared-string table that python3-xlsxwriter writes come back in
// python3-openpyxl as that tool reads an equally edited book of its own; a
// package whose parts have other names than the usual ones saves into its
// own parts, edits included; a package whose parts prefix the main
// namespace keeps the prefix on the save's edits. A missing tool skips its
// test, and fails it under CI.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Font.h"
#include "model/Sheets.h"
#include "model/SourceDigest.h"
#include "model/Style.h"
#include "platform/FileSystem.h"
#include "platform/tests/PeerTool.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace XlsxTest {

namespace {

bool SavedPartsHavePeers()
{
    const std::string command =
        std::string(XLSX_PEER_PYTHON) + " -c 'import openpyxl, xlsxwriter' > /dev/null 2>&1";
    return std::string(XLSX_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
}

// The script's standard output, or nullopt (with a failure) when it failed.
std::optional<std::string> SavedPartsPython(const std::string& folder, const std::string& script,
                                            const std::string& arguments)
{
    return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "parts", script, arguments);
}

// The source book and, beside it, the same book with the edits the test
// makes, both written by xlsxwriter, which keeps each distinct text once in
// the table: the long text (as long as a cell's text may be) is one entry
// for all the cells that show it.
const char* const kSavedPartsWriteStrings = R"(
import sys, xlsxwriter
source, expected, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
long_text = ''.join('&' if i % 97 == 0 else chr(97 + i % 26) for i in range(32767))
def write(name, edited):
    book = xlsxwriter.Workbook(name)
    texts = book.add_worksheet('Texts')
    for r in range(rows):
        texts.write_string(r, 0, 'row %d & <b>' % r)
        texts.write_string(r, 1, ' padded %d ' % r if r % 2 else 'two\nlines %d' % r)
    shared = book.add_worksheet('Long')
    for r in range(1000):
        shared.write_string(r, 0, long_text)
    if edited:
        texts.write_string(0, 0, 'changed')
        texts.write_string(rows, 2, 'added')
    book.close()
write(source, False)
write(expected, True)
)";

// Texts that come back from the table as blocks many cells share and as
// blocks of one cell each, alike but for their case, their last characters
// or after a long common start, some of them rich; the expected book has
// column D filled as the test fills it, with texts the others hold and new
// ones.
const char* const kSavedPartsWriteAlikeTexts = R"(
import sys, xlsxwriter
source, expected, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
def write(name, edited):
    book = xlsxwriter.Workbook(name)
    bold = book.add_format({'bold': True})
    ws = book.add_worksheet('Alike')
    for r in range(rows):
        ws.write_string(r, 0, 'name %05d' % r)
        ws.write_string(r, 1, 'group %d' % (r % 7))
        if r % 50 == 0:
            ws.write_rich_string(r, 2, bold, 'rich ', 'text %d' % (r % 3))
        else:
            ws.write_string(r, 2, ('Case' if r % 2 else 'case') + ' late' + 'x' * (r % 5))
        ws.write_string(r, 4, 'p' * 70 + str(r % 11))
        if edited:
            ws.write_string(r, 3, ['group %d' % (r % 7), 'name %05d' % (rows - 1 - r), 'Group %d' % (r % 7)][r % 3])
    book.close()
write(source, False)
write(expected, True)
)";

// Each sheet's cell count and a digest of its cells' coordinates and values
// as openpyxl reads them (a long text by its length and digest).
const char* const kSavedPartsDescribeStrings = R"(
import sys, hashlib, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    digest, count, seen = hashlib.sha256(), 0, {}
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            count += 1
            value = cell.value
            if isinstance(value, str) and len(value) > 1000:
                if id(value) not in seen:
                    seen[id(value)] = hashlib.sha256(value.encode()).hexdigest()
                value = (len(value), seen[id(value)])
            digest.update(('%s=%r\n' % (cell.coordinate, value)).encode())
    print(ws.title, count, digest.hexdigest())
)";

// xlsxwriter writes the book; no tool writes a package whose parts have
// other names, so it is rewritten by hand as producers that do lay it out:
// the workbook, shared strings, styles, theme and sheets in another folder
// under other names, the relationships and content types naming them, and
// the moved entries' names written with backslashes.
const char* const kSavedPartsWriteRenamed = R"py(
import sys, zipfile, posixpath, re, xlsxwriter
source, target = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(source)
data = book.add_worksheet('Data')
data.write_string('A1', 'label')
data.write_number('B1', 2.5)
data.write_string('A2', 'keep')
data.write_number('B2', 0.25)
book.add_worksheet('Other').write_string('A1', 'x')
book.close()
moves = {'xl/workbook.xml': 'book/main.xml', 'xl/_rels/workbook.xml.rels': 'book/_rels/main.xml.rels',
         'xl/sharedStrings.xml': 'book/text/strings.xml', 'xl/styles.xml': 'book/look.xml',
         'xl/theme/theme1.xml': 'book/theme/colours.xml',
         'xl/worksheets/sheet1.xml': 'book/sheets/s1.xml', 'xl/worksheets/sheet2.xml': 'book/sheets/s2.xml'}
with zipfile.ZipFile(source) as z:
    parts = {n: z.read(n) for n in z.namelist()}
def part_name(target, base):
    if target.startswith('/'):
        return target[1:]
    return posixpath.normpath(posixpath.join(posixpath.dirname(base), target))
def retarget(rels, base, new_base):
    def one(m):
        old = part_name(m.group(1), base)
        return 'Target="%s"' % posixpath.relpath(moves.get(old, old), posixpath.dirname(new_base) or '.')
    return re.sub(r'Target="([^"]*)"', one, rels.decode()).encode()
parts['_rels/.rels'] = retarget(parts['_rels/.rels'], '', '')
parts['xl/_rels/workbook.xml.rels'] = retarget(parts['xl/_rels/workbook.xml.rels'], 'xl/workbook.xml', 'book/main.xml')
types = parts['[Content_Types].xml'].decode()
for old, new in moves.items():
    types = types.replace('PartName="/%s"' % old, 'PartName="/%s"' % new)
parts['[Content_Types].xml'] = types.encode()
with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, content in parts.items():
        z.writestr(moves[name].replace('/', '\\') if name in moves else name, content)
)py";

// The cells of each sheet as openpyxl reads them.
const char* const kSavedPartsDescribeCells = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is not None:
                print(ws.title, cell.coordinate, repr(cell.value))
)";

// The number format of a cell, read with Python's own XML reader from the
// style sheet the workbook's relationships name (openpyxl reads only a
// style sheet at the usual name).
const char* const kSavedPartsCellFormat = R"(
import sys, zipfile, posixpath
import xml.etree.ElementTree as ET
R = '{http://schemas.openxmlformats.org/package/2006/relationships}'
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
def target(part, kind):
    rels = posixpath.join(posixpath.dirname(part), '_rels', posixpath.basename(part) + '.rels')
    for rel in ET.fromstring(z.read(rels)).iter(R + 'Relationship'):
        if rel.get('Type').endswith('/' + kind):
            return posixpath.normpath(posixpath.join(posixpath.dirname(part), rel.get('Target')))
book = target('', 'officeDocument')
sheet = target(book, 'worksheet')
styles = ET.fromstring(z.read(target(book, 'styles')))
cell = [c for c in ET.fromstring(z.read(sheet)).iter(M + 'c') if c.get('r') == sys.argv[2]][0]
xf = styles.find(M + 'cellXfs').findall(M + 'xf')[int(cell.get('s', '0'))]
print(sys.argv[2], 'numFmtId', xf.get('numFmtId'))
)";

// xlsxwriter writes the book (with a shared-string table); the peers here
// write the main namespace as the default one only, so the parts a save
// rewrites (sheet, shared strings, workbook, styles) are written again with
// Python's own XML writer under an "x:" prefix, as other producers lay them
// out.
const char* const kSavedPartsWritePrefixed = R"py(
import sys, zipfile, xlsxwriter
import xml.etree.ElementTree as ET
plain, source = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(plain)
data = book.add_worksheet('Data')
data.write_string('A1', 'label')
data.write_number('B1', 2.5)
data.write_string('A2', 'keep')
data.write_number('B2', 0.25)
data.write_formula('C2', '=B2*2', None, 0.5)
data.write_string('A3', 'old')
book.define_name('Rate', '=Data!$B$1')
book.close()
MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
ET.register_namespace('x', MAIN)
ET.register_namespace('r', 'http://schemas.openxmlformats.org/officeDocument/2006/relationships')
prefixed = ['xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml', 'xl/workbook.xml', 'xl/styles.xml']
with zipfile.ZipFile(plain) as z, zipfile.ZipFile(source, 'w', zipfile.ZIP_DEFLATED) as out:
    for name in z.namelist():
        data = z.read(name)
        if name in prefixed:
            data = ET.tostring(ET.fromstring(data), encoding='UTF-8', xml_declaration=True)
            assert b'<x:' in data and b'xmlns="' not in data, name
        out.writestr(name, data)
)py";

// Each cell of each sheet as openpyxl reads it (with its cached value when
// it holds a formula, and whether its font is bold), then the defined names.
// openpyxl reads styles and names by local name alone, so Python's own XML
// reader lists first any element of the package that is in no namespace.
const char* const kSavedPartsDescribeFormatted = R"(
import sys, zipfile, openpyxl
import xml.etree.ElementTree as ET
with zipfile.ZipFile(sys.argv[1]) as z:
    for part in z.namelist():
        if part.endswith('.xml') or part.endswith('.rels'):
            tags = {e.tag for e in ET.fromstring(z.read(part)).iter() if not e.tag.startswith('{')}
            for tag in sorted(tags):
                print('no namespace', part, tag)
wb = openpyxl.load_workbook(sys.argv[1])
values = openpyxl.load_workbook(sys.argv[1], data_only=True)
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            line = '%s %s %r' % (ws.title, cell.coordinate, cell.value)
            if cell.data_type == 'f':
                line += ' = %r' % values[ws.title][cell.coordinate].value
            if cell.font is not None and cell.font.b:
                line += ' bold'
            print(line)
names = getattr(wb.defined_names, 'definedName', None)
pairs = [(n.name, n.attr_text) for n in names] if names is not None else \
        [(k, v.attr_text) for k, v in wb.defined_names.items()]
for name, text in sorted(pairs):
    print('name', name, text)
)";

// xlsxwriter writes the book; each odd shared-string table a source may
// hold by the time it is saved (no tool writes these, so the part is
// rewritten by hand) goes into a copy of it named after the case.
const char* const kSavedPartsWriteOddTables = R"py(
import sys, zipfile, xlsxwriter
folder = sys.argv[1]
source = folder + '/odd.xlsx'
book = xlsxwriter.Workbook(source)
data = book.add_worksheet('Data')
data.write_string('A1', 'label')
data.write_string('A2', ' spaced ')
data.write_string('A3', 'keep & <b>')
book.close()
MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
with zipfile.ZipFile(source) as z:
    parts = {n: z.read(n) for n in z.namelist()}
table = parts['xl/sharedStrings.xml']
head = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
tables = {
    'truncated': table[:len(table) // 2],
    'empty': b'',
    'wrong-root': head + b'<table xmlns="' + MAIN.encode() + b'"><si><t>x</t></si><si><t>y</t></si></table>',
    'other-namespace': head + b'<sst xmlns="urn:example:other"><si><t>x</t></si><si><t>y</t></si></sst>',
    'rich-runs': head + b'<sst xmlns="' + MAIN.encode() + b'"><si><r><rPr><b/></rPr><t>ri</t></r><r><t>ch</t></r></si></sst>',
    'phonetic-runs': head + b'<sst xmlns="' + MAIN.encode() + b'"><si><t>x</t><rPh sb="0" eb="1"><t>ph</t></rPh>'
                     b'<phoneticPr fontId="0"/></si></sst>',
    'prefixed': head + b'<x:sst xmlns:x="' + MAIN.encode() + b'" count="1"><x:si><x:t>x</x:t></x:si></x:sst>',
    'strict': head + b'<sst xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><si><t>x</t></si></sst>',
    'end-tag-in-comment-and-cdata': head + b'<sst xmlns="' + MAIN.encode() + b'"><!-- </sst> --><si><t><![CDATA[</sst>]]>'
                                    b'</t></si></sst><!-- after -->',
    'empty-root': head + b'<sst xmlns="' + MAIN.encode() + b'"/>',
}
for case, text in tables.items():
    with zipfile.ZipFile(folder + '/' + case + '.xlsx', 'w', zipfile.ZIP_DEFLATED) as out:
        for name, content in parts.items():
            out.writestr(name, text if name == 'xl/sharedStrings.xml' else content)
)py";

} // namespace

class XlsxSavedPartsPeers : public CXlsxFixture {};

TEST_F(XlsxSavedPartsPeers, LargeStringTablesReadBackAsTheirWriterReadsThem)
{
    if (!SavedPartsHavePeers())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const int rows = 10'000;
    const std::string source = folder + "/texts.xlsx", expected = folder + "/expected.xlsx";
    ASSERT_TRUE(SavedPartsPython(folder, kSavedPartsWriteStrings, source + " " + expected + " " + std::to_string(rows)));

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    auto& texts = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    EXPECT_EQ(texts.FindCell(1, 1)->Value().GetString(), u" padded 1 ");
    EXPECT_EQ(texts.FindCell(2, 1)->Value().GetString(), u"two\nlines 2");
    texts.FindCell(0, 0)->SetValue(_st_variant(u"changed"));
    texts.GetCell(rows, 2, true)->SetValue(_st_variant(u"added"));
    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");

    const auto theirs = SavedPartsPython(folder, kSavedPartsDescribeStrings, expected);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(SavedPartsPython(folder, kSavedPartsDescribeStrings, Utils::ToUtf8(target)), theirs);
    // The long text shown by a thousand cells is in the table once.
    const std::string table = ReadPackageEntries(ReadFile(target)).at("xl/sharedStrings.xml");
    EXPECT_NE(table.find("uniqueCount=\"" + std::to_string(2 * rows + 2) + "\""), std::string::npos)
        << table.substr(0, 300);
    EXPECT_LT(table.size(), size_t{1} << 20);
}

// Typed texts equal to loaded ones, loaded texts every cell has alone and
// texts many cells share all become one entry each, and every cell reads
// back its own text.
TEST_F(XlsxSavedPartsPeers, AlikeTextsKeepTheirOwnEntries)
{
    if (!SavedPartsHavePeers())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const int rows = 400;
    const std::string source = folder + "/alike.xlsx", expected = folder + "/alike-expected.xlsx";
    ASSERT_TRUE(SavedPartsPython(folder, kSavedPartsWriteAlikeTexts, source + " " + expected + " " + std::to_string(rows)));

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    auto number = [](int value, int width) {
        std::string digits = std::to_string(value);
        return std::string(size_t(std::max(0, width - int(digits.size()))), '0') + digits;
    };
    for (int r = 0; r < rows; ++r) {
        const std::string text = r % 3 == 0   ? "group " + std::to_string(r % 7)
                                 : r % 3 == 1 ? "name " + number(rows - 1 - r, 5)
                                              : "Group " + std::to_string(r % 7);
        sheet.GetCell(r, 3, true)->SetValue(_st_variant(Utils::DecodeUtf8(text)));
    }
    const std::u16string target = PathOf("alike-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");

    const auto theirs = SavedPartsPython(folder, kSavedPartsDescribeStrings, expected);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(SavedPartsPython(folder, kSavedPartsDescribeStrings, Utils::ToUtf8(target)), theirs);
    // The names, seven groups in two cases, three rich texts, ten late
    // differences and eleven long starts.
    const std::string table = ReadPackageEntries(ReadFile(target)).at("xl/sharedStrings.xml");
    const std::string counts =
        "count=\"" + std::to_string(5 * rows) + "\" uniqueCount=\"" + std::to_string(rows + 7 * 2 + 3 + 10 + 11) + "\"";
    EXPECT_NE(table.find(counts), std::string::npos) << table.substr(0, 300);
}

TEST_F(XlsxSavedPartsPeers, PartsUnderOtherNamesSaveIntoThemselves)
{
    if (!SavedPartsHavePeers())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/renamed.xlsx";
    ASSERT_TRUE(SavedPartsPython(folder, kSavedPartsWriteRenamed, folder + "/plain.xlsx " + source));

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    ASSERT_EQ(book->GetSheets().Count(), 2u);
    auto& data = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(data.FindCell(0, 0));
    EXPECT_EQ(data.FindCell(0, 0)->Value().GetString(), u"label");

    // A text the table did not hold, a changed number.
    data.FindCell(0, 0)->SetValue(_st_variant(u"edited"));
    data.FindCell(0, 1)->SetValue(_st_variant(7.0));
    const std::u16string edited = PathOf("edited.xlsx");
    ASSERT_EQ(Save(*book, edited), u"");
    EXPECT_EQ(SavedPartsPython(folder, kSavedPartsDescribeCells, Utils::ToUtf8(edited)),
              "Data A1 'edited'\nData B1 7\nData A2 'keep'\nData B2 0.25\nOther A1 'x'\n");
    const auto entries = ReadPackageEntries(ReadFile(edited));
    for (const char* usual : {"xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml"})
        EXPECT_EQ(entries.count(usual), 0u) << usual;
    EXPECT_NE(entries.at("book/text/strings.xml").find(">edited<"), std::string::npos);

    // A new number format goes into the style sheet the book came with.
    Spreadsheet::Style percent;
    if (const Spreadsheet::Style* current = book->Styles().Item(data.FindCell(1, 1)->StyleIndex()))
        percent = *current;
    percent.SetNumberFormat(10);
    data.FindCell(1, 1)->SetStyle(book->Styles().FindOrAdd(percent), false);
    const std::u16string styled = PathOf("styled.xlsx");
    ASSERT_EQ(Save(*book, styled), u"");
    EXPECT_EQ(SavedPartsPython(folder, kSavedPartsCellFormat, Utils::ToUtf8(styled) + " B2"), "B2 numFmtId 10\n");
}

// A package that binds the main namespace to a prefix keeps it on what the
// save writes into its parts: rows, cells, values, formulas, strings, fonts
// and names written without it would be in no namespace, and a reader that
// minds namespaces would see an empty book.
TEST_F(XlsxSavedPartsPeers, PrefixedPartsKeepTheirNamespaceOnSave)
{
    if (!SavedPartsHavePeers())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/prefixed.xlsx";
    ASSERT_TRUE(SavedPartsPython(folder, kSavedPartsWritePrefixed, folder + "/plain.xlsx " + source));
    // The rewritten source is a book openpyxl itself reads.
    EXPECT_EQ(SavedPartsPython(folder, kSavedPartsDescribeFormatted, source),
              "Data A1 'label'\nData B1 2.5\nData A2 'keep'\nData B2 0.25\nData C2 '=B2*2' = 0.5\n"
              "Data A3 'old'\nname Rate Data!$B$1\n");

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    auto& data = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(data.FindCell(0, 0));
    EXPECT_EQ(data.FindCell(0, 0)->Value().GetString(), u"label");

    // A text the table did not hold, a number, a formula and a bold font.
    data.FindCell(0, 0)->SetValue(_st_variant(u"edited"));
    data.FindCell(0, 1)->SetValue(_st_variant(7.0));
    data.GetCell(0, 2, true)->SetFormula(u"=B1+B2");
    Spreadsheet::Font bold;
    bold.b = true;
    Spreadsheet::Style format;
    format.SetFont(book->Fonts().FindOrAdd(bold));
    data.FindCell(2, 0)->SetStyle(book->Styles().FindOrAdd(format), false);
    const std::u16string saved = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    EXPECT_EQ(SavedPartsPython(folder, kSavedPartsDescribeFormatted, Utils::ToUtf8(saved)),
              "Data A1 'edited'\nData B1 7\nData C1 '=B1+B2' = 7.25\nData A2 'keep'\nData B2 0.25\n"
              "Data C2 '=B2*2' = 0.5\nData A3 'old' bold\nname Rate Data!$B$1\n");
}

// The save reads its source again for the parts it keeps: a source whose
// string table is cut off, empty, under another root or namespace, or laid
// out in ways the table's writers do, still saves a table that openpyxl
// reads with the book's texts.
TEST_F(XlsxSavedPartsPeers, OddSourceStringTablesSaveTheBooksTexts)
{
    if (!SavedPartsHavePeers())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    ASSERT_TRUE(SavedPartsPython(folder, kSavedPartsWriteOddTables, folder));
    const std::string source = folder + "/odd.xlsx";
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    auto& data = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    data.FindCell(0, 0)->SetValue(_st_variant(u"edited"));
    data.GetCell(0, 1, true)->SetValue(_st_variant(u"new"));
    const std::string expected = "Data A1 'edited'\nData B1 'new'\nData A2 ' spaced '\nData A3 'keep & <b>'\n";
    for (const char* odd : {"truncated", "empty", "wrong-root", "other-namespace", "rich-runs", "phonetic-runs",
                            "prefixed", "strict", "end-tag-in-comment-and-cdata", "empty-root"}) {
        SCOPED_TRACE(odd);
        const std::vector<uint8_t> bytes = ReadFile(Utils::DecodeUtf8(folder + "/" + odd + ".xlsx"));
        ASSERT_EQ(Platform::ReplaceFile(source, bytes.data(), bytes.size()), 0);
        // The book takes the odd file as the one it came from: a file
        // replaced behind the book's back is refused by the save.
        book->SetSourceDigest(Spreadsheet::DigestPath(Utils::DecodeUtf8(source)), Spreadsheet::FileDigest(source));
        const std::u16string target = PathOf(std::string(odd) + "-saved.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        EXPECT_EQ(SavedPartsPython(folder, kSavedPartsDescribeCells, Utils::ToUtf8(target)), expected);
    }
}

} // namespace XlsxTest
