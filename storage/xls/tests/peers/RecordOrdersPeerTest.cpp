// Books whose records stand in the orders and shapes other writers give
// them, assembled record by record: our load finds the same cells in each
// as python3-xlrd does. A missing tool skips the test.

#include "storage/xls/tests/XlsLoadSupport.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/Console.h"
#include "foundation/Utf.h"
#include "model/Cell.h"
#include "platform/tests/PeerTool.h"
#include "workbook/LoadNotes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <algorithm>

namespace {

using namespace XlsTesting;

// Each non-empty cell of every sheet as xlrd reads it (an empty text is
// not empty), one line each.
const char* const kXlrdCells = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for s, sheet in enumerate(book.sheets()):
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                print(s, r, c, 'n', '%.17g' % cell.value)
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                print(s, r, c, 's', cell.value)
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                print(s, r, c, 'b', int(cell.value))
)";

class XlsRecordOrderPeers : public CXlsBookFixture {
protected:
    XlsRecordOrderPeers()
    {
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }

    static bool HasXlrd()
    {
        const std::string command = std::string(XLS_PEER_PYTHON) + " -c 'import xlrd' > /dev/null 2>&1";
        return std::string(XLS_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
    }

    // Our cells, in the lines the script prints.
    static std::string OurCells(Spreadsheet::Book& book)
    {
        std::ostringstream out;
        for (std::uint32_t s = 0; s < book.GetSheets().Count(); ++s) {
            auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(s));
            for (std::int32_t r = 0; sheet && r < 16; ++r)
                for (std::int32_t c = 0; c < 8; ++c) {
                    const Spreadsheet::Cell* cell = sheet->FindCell(r, c);
                    if (!cell)
                        continue;
                    const _st_variant& value = cell->Value();
                    char number[40];
                    if (value.IsString()) {
                        out << s << ' ' << r << ' ' << c << " s " << Utils::ToUtf8(value.GetString()) << '\n';
                    } else if (value.Type() == VariantType::Number) {
                        std::snprintf(number, sizeof number, "%.17g", value.ToDouble());
                        out << s << ' ' << r << ' ' << c << " n " << number << '\n';
                    } else if (value.Type() == VariantType::Boolean) {
                        out << s << ' ' << r << ' ' << c << " b " << (value.ToBool() ? 1 : 0) << '\n';
                    }
                }
        }
        return out.str();
    }

    // A folder of this test's own, removed when the test ends.
    const PeerTool::CRunFolder made{"brindle-xls-record-orders"};
    const std::string folder = made.path();
};

// The book stream with its one sheet's BoundSheet8 pointing at the sheet.
Bytes OneSheetBook(const Bytes& globals, const Bytes& sheet)
{
    Bytes book = Join({globals, sheet});
    for (std::size_t at = 0; at + 4 <= globals.size();) {
        const unsigned id = book[at] | book[at + 1] << 8, size = book[at + 2] | book[at + 3] << 8;
        if (id == 133) {
            const auto position = static_cast<std::uint32_t>(globals.size());
            for (int k = 0; k < 4; ++k)
                book[at + 4 + k] = static_cast<std::uint8_t>(position >> (8 * k));
        }
        at += 4 + size;
    }
    return book;
}

Bytes NumberRecord(std::uint16_t row, std::uint16_t column, double value)
{
    Bytes body = Words({row, column, 0});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    body.insert(body.end(), bytes, bytes + 8);
    return Record(0x0203, body);
}

Bytes LabelRecord(std::uint16_t row, std::uint16_t column, std::uint32_t index)
{
    Bytes body = Words({row, column, 0});
    PutU32(body, index);
    return Record(0x00FD, body);
}

Bytes Dimensions()
{
    Bytes body;
    PutU32(body, 0);
    PutU32(body, 10);
    for (const std::uint16_t v : {0, 5, 0})
        PutU16(body, v);
    return Record(0x0200, body);
}

// A Label (0x0204) or RString (0x00D6) record: the text in the record,
// 8-bit; an RString's formatting runs after it.
Bytes TextRecord(std::uint16_t id, std::uint16_t row, std::uint16_t column, const std::string& text)
{
    Bytes body = Words({row, column, 0, static_cast<std::uint16_t>(text.size())});
    body.push_back(0);
    body.insert(body.end(), text.begin(), text.end());
    if (id == 0x00D6)
        body = Join({body, Words({1, 0, 0})});
    return Record(id, body);
}

Bytes FormulaRecord(std::uint16_t row, std::uint16_t column, double cached, std::uint16_t grbit, const Bytes& tokens)
{
    Bytes body = Words({row, column, 0});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&cached);
    body.insert(body.end(), bytes, bytes + 8);
    return Record(0x0006, Join({body, Words({grbit, 0, 0, static_cast<std::uint16_t>(tokens.size())}), tokens}));
}

// A shared-formula cell: a pointer (PtgExp) to the formula's first cell.
Bytes SharedMember(std::uint16_t row, std::uint16_t column, double cached, std::uint16_t anchorRow,
                   std::uint16_t anchorColumn)
{
    return FormulaRecord(row, column, cached, 0x0008, Join({Bytes{0x01}, Words({anchorRow, anchorColumn})}));
}

// A ShrFmla record over rows first..last of columns from..to: "=<the cell
// one column left>*2", in offsets from each cell.
Bytes TwiceTheLeftCell(std::uint16_t first, std::uint16_t last, std::uint8_t from, std::uint8_t to)
{
    const Bytes tokens = Join({Bytes{0x2C}, Words({0, 0xC0FF}), Bytes{0x1E, 2, 0, 0x05}});
    return Record(0x04BC, Join({Words({first, last}), Bytes{from, to, 0, 2},
                                Words({static_cast<std::uint16_t>(tokens.size())}), tokens}));
}

const Bytes kWindow2 = Record(0x023E, Words({0x06B6, 0, 0, 64, 0, 0, 0, 0, 0}));
const Bytes kMargins = Join({Record(0x0026, Bytes(8)), Record(0x0027, Bytes(8))});
const Bytes kCells = Join({LabelRecord(0, 0, 0), NumberRecord(1, 1, 2.5)});

// A sheet of the given records between BOF and EOF.
Bytes SheetOf(std::initializer_list<Bytes> parts)
{
    return Join({BofRecord(0x10), Join(parts), Record(10)});
}

struct CShape {
    const char* name;
    CBookParts globals;
    Bytes sheet;
    // The compound file's stream, or null for the bare stream.
    const char16_t* stream = u"Workbook";
};

std::vector<CShape> Shapes()
{
    const Bytes plainSheet = SheetOf({kMargins, Dimensions(), kCells, kWindow2});
    std::vector<CShape> shapes;
    {
        CShape shape{"WriteAccess after RefreshAll, before Window1", {}, plainSheet};
        shape.globals.beforeWindow = Join({Record(439, {0, 0}), Record(92, Bytes(112, ' '))});
        shapes.push_back(shape);
    }
    {
        CShape shape{"Country, UsesELFs and RecalcId before Window1", {}, plainSheet};
        shape.globals.beforeWindow =
            Join({Record(140, {1, 0, 1, 0}), Record(352, {0, 0}), Record(449, {0xC1, 1, 0, 0, 1, 0, 0, 0})});
        shapes.push_back(shape);
    }
    {
        CShape shape{"WriteProtect after RRTabId", {}, plainSheet};
        shape.globals.beforeWindow = Join({Record(317, {1, 0}), Record(0x0086)});
        shapes.push_back(shape);
    }
    {
        CShape shape{"InterfaceEnd, Mms, InterfaceEnd after BOF", {}, plainSheet};
        shape.globals.afterBof = Join({Record(226), Record(193, {0, 0}), Record(226)});
        shapes.push_back(shape);
    }
    {
        CShape shape{"Palette among the fonts, no Format record", {}, plainSheet};
        shape.globals.formatting = Join({Record(49, Bytes(16)), Record(146, Join({Words({56}), Bytes(4 * 56)})),
                                         Record(224, Bytes(20)), Record(659, {0x10, 0x80, 0, 0xFF})});
        shapes.push_back(shape);
    }
    {
        // A phonetic block of 12 bytes without its reserved field, and an
        // ExtSST with fewer buckets than its strings call for.
        CShape shape{"phonetic block without its reserved field, short ExtSST", {}, plainSheet};
        shape.globals.sstBytes = Join({Record(252, Join({Words({2, 0, 2, 0}), Words({3}), Bytes{0x04}, Words({12, 0}),
                                                        Bytes{'a', 'b', 'c'}, Words({12, 8, 0x37, 0, 0, 0}),
                                                        Words({4}), Bytes{0, 'n', 'e', 'x', 't'}})),
                                       Record(255, Words({1, 12, 0, 0, 0}))});
        shapes.push_back(shape);
    }
    shapes.push_back({"no Dimensions record", {}, SheetOf({kMargins, kCells, kWindow2})});
    shapes.push_back({"no Window2 record", {}, SheetOf({kMargins, Dimensions(), kCells})});
    shapes.push_back({"empty records of id 0 between the margins", {},
                      SheetOf({Record(0x0026, Bytes(8)), Record(0), Record(0), Record(0x0027, Bytes(8)), Dimensions(),
                               kCells, kWindow2})});
    shapes.push_back({"AutoFilterInfo before DefColWidth and ColInfo", {},
                      SheetOf({Record(0x009D, {1, 0}), Record(0x0055, {8, 0}),
                               Record(0x007D, Words({0, 0, 2560, 0, 0, 0})), Dimensions(), kCells, kWindow2})});
    shapes.push_back({"Row and cell records after the window", {},
                      SheetOf({Dimensions(), LabelRecord(0, 0, 0), kWindow2, Record(0x0208, Words({1, 0, 2, 255, 0, 0, 0x100, 0xF})),
                               NumberRecord(1, 1, 2.5)})});
    {
        Bytes columns;
        for (std::uint16_t c = 0; c < 256; ++c)
            columns = Join({columns, Record(0x007D, Words({c, c, 2560, 0, 0, 0}))});
        shapes.push_back({"a ColInfo record for each of 256 columns", {}, SheetOf({columns, Dimensions(), kCells, kWindow2})});
    }
    {
        // A formula record with the id of the formats before BIFF8, its
        // cached value 3.
        Bytes formula = Words({2, 0, 0});
        const double three = 3;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&three);
        formula.insert(formula.end(), bytes, bytes + 8);
        formula = Join({formula, Words({0, 0, 0}), Words({3}), Bytes{0x1E, 3, 0}});
        shapes.push_back({"a formula record of id 0x0406", {},
                          SheetOf({Dimensions(), kCells, Record(0x0406, formula), kWindow2})});
    }
    shapes.push_back({"a BIFF8 stream named Book", {}, plainSheet, u"Book"});
    shapes.push_back({"a bare BIFF8 stream, no compound file", {}, plainSheet, nullptr});
    return shapes;
}

// Each shape loads the cells xlrd reads, and saves them.
TEST_F(XlsRecordOrderPeers, EachShapeLoadsTheCellsXlrdReads)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    int index = 0;
    for (const CShape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const std::string path = folder + "/shape" + std::to_string(index++) + ".xls";
        const Bytes stream = OneSheetBook(shape.globals.Globals(), shape.sheet);
        const Bytes file = shape.stream ? CompoundWith(stream, shape.stream) : stream;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        const auto expected = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + path + "'");
        ASSERT_TRUE(expected.has_value());
        auto book = NewBook();
        try {
            Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        } catch (const Serialization::CException& error) {
            ADD_FAILURE() << Utils::ToUtf8(error.Message());
            continue;
        }
        EXPECT_EQ(OurCells(*book), *expected);
        EXPECT_NE(expected->find("2.5"), std::string::npos);
        // Whatever opens saves, and xlrd reads the same cells from our save.
        const std::string saved = path + "-ours.xls";
        book->SetFullPath(Utils::DecodeUtf8(path));
        try {
            Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
        } catch (const Serialization::CException& error) {
            ADD_FAILURE() << "save: " << Utils::ToUtf8(error.Message());
            continue;
        }
        EXPECT_EQ(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + saved + "'"), expected);
    }
}

// A formula whose tokens the reader cannot size (an old natural-language
// label token, ptg 0x18, without the extra data it would own) keeps the
// file's cached value; the rest of the book loads, our save writes the
// record back with it (also beside a number of its row), xlrd reads the
// same values from our save, and a number typed over it saves as typed;
// so does FALSE typed over one whose file value is TRUE (a value of the
// same kind, not the same value).
TEST_F(XlsRecordOrderPeers, AFormulaTheReaderCannotSizeKeepsItsValueThroughTheSave)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    Bytes formula = Words({2, 0, 0});
    const double seven = 7;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&seven);
    formula.insert(formula.end(), bytes, bytes + 8);
    formula = Join({formula, Words({0, 0, 0}), Words({11}), Bytes{0x18, 0x01, 0, 0, 0, 0, 0x44, 1, 0, 1, 0}});
    const Bytes truth = Join({Words({3, 0, 0}), Bytes{1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, Bytes(formula.begin() + 14, formula.end())});
    const std::string source = folder + "/label-token.xls", saved = folder + "/label-token-ours.xls";
    const Bytes file =
        CompoundWith(OneSheetBook(CBookParts().Globals(), SheetOf({Dimensions(), kCells, Record(0x0006, formula),
                                                                   NumberRecord(2, 1, 4), Record(0x0006, truth), kWindow2})));
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                  static_cast<std::streamsize>(file.size()));
    auto book = NewBook();
    ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
    book->SetFullPath(Utils::DecodeUtf8(source));
    ASSERT_NO_THROW(Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book));
    const auto before = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + source + "'");
    const auto after = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + saved + "'");
    ASSERT_TRUE(before.has_value() && after.has_value());
    EXPECT_NE(before->find("0 2 0 n 7"), std::string::npos) << *before;
    EXPECT_EQ(*after, *before);
    EXPECT_EQ(OurCells(*book), *before);
    EXPECT_NE(before->find("0 3 0 b 1"), std::string::npos) << *before;
    // The bodies of the Formula records a saved book writes for a cell of
    // column A.
    const auto formulasOfA = [](const std::string& path, std::uint8_t row) {
        const Platform::CompoundFile copy = Platform::CompoundFile::Open(path, Platform::CompoundAccess::Read);
        Platform::CompoundStream stream = copy.Root().OpenStream(u"Workbook", Platform::CompoundAccess::Read);
        Bytes written(stream.Size());
        stream.Read(written.data(), written.size());
        std::vector<Bytes> bodies;
        for (std::size_t at = 0; at + 4 <= written.size(); at += 4 + (written[at + 2] | written[at + 3] << 8))
            if (written[at] == 0x06 && written[at + 1] == 0 && written[at + 4] == row && written[at + 5] == 0 &&
                written[at + 6] == 0 && written[at + 7] == 0)
                bodies.emplace_back(
                    written.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    written.begin() + static_cast<std::ptrdiff_t>(at + 4 + (written[at + 2] | written[at + 3] << 8)));
        return bodies;
    };
    // The record goes back with the value: its tokens as the file had them.
    const std::vector<Bytes> kept = formulasOfA(saved, 2);
    ASSERT_EQ(kept.size(), 1u) << "Formula records for A3";
    EXPECT_EQ(Bytes(kept[0].begin() + 20, kept[0].end()), Bytes(formula.begin() + 20, formula.end()));
    EXPECT_EQ(formulasOfA(saved, 3).size(), 1u) << "Formula records for A4";
    // A number typed over the formula is what the next save writes, and
    // the old formula record goes: a reader that takes the last record of
    // a cell would otherwise hide which one it shows.
    const std::string typed = folder + "/label-token-typed.xls";
    FirstSheet(*book).FindCell(2, 0)->SetValue(_st_variant(8.0));
    ASSERT_NE(FirstSheet(*book).FindCell(3, 0), nullptr);
    FirstSheet(*book).FindCell(3, 0)->SetValue(_st_variant(false));
    ASSERT_NO_THROW(Xls::CStorage().Save(Utils::DecodeUtf8(typed), *book));
    const auto retyped = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + typed + "'");
    ASSERT_TRUE(retyped.has_value());
    EXPECT_NE(retyped->find("0 2 0 n 8\n"), std::string::npos) << *retyped;
    EXPECT_NE(retyped->find("0 3 0 b 0\n"), std::string::npos) << *retyped;
    EXPECT_EQ(formulasOfA(typed, 2).size(), 0u) << "Formula records for A3 after a number was typed over it";
    EXPECT_EQ(formulasOfA(typed, 3).size(), 0u) << "Formula records for A4 after FALSE was typed over TRUE";
}

// A text formula after the window, its String record split by a Continue:
// the load reads the whole text, and the save, which writes every cell from
// the book, leaves the file's String and its Continue behind rather than
// copying the Continue as a record of the sheet's own.
TEST_F(XlsRecordOrderPeers, AStrayTextFormulasSplitStringIsNotCopiedIntoTheSave)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    // B5 = "hel" & "lo", its cached result a text: the String follows.
    Bytes formula = Join({Words({4, 1, 0}), Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, Words({0, 0, 0})});
    const Bytes tokens{0x17, 3, 0, 'h', 'e', 'l', 0x17, 2, 0, 'l', 'o', 0x08};
    formula = Join({formula, Words({static_cast<std::uint16_t>(tokens.size())}), tokens});
    const Bytes split = Join({Record(0x0006, formula), Record(0x0207, Join({Words({5}), Bytes{0, 'h', 'e'}})),
                              Record(0x003C, Bytes{0, 'l', 'l', 'o'})});
    const std::string source = folder + "/stray-string.xls", saved = folder + "/stray-string-ours.xls";
    const Bytes file = CompoundWith(
        OneSheetBook(CBookParts().Globals(), SheetOf({Dimensions(), kCells, kWindow2, split, NumberRecord(2, 1, 4)})));
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                  static_cast<std::streamsize>(file.size()));
    auto book = NewBook();
    ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
    book->SetFullPath(Utils::DecodeUtf8(source));
    ASSERT_NO_THROW(Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book));
    const auto before = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + source + "'");
    const auto after = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + saved + "'");
    ASSERT_TRUE(before.has_value() && after.has_value());
    EXPECT_NE(before->find("0 4 1 s hello\n"), std::string::npos) << *before;
    EXPECT_EQ(OurCells(*book), *before);
    EXPECT_EQ(*after, *before);
    // The saved stream holds the String our save writes for B5, whole, and
    // no Continue: the book's texts are short.
    const Platform::CompoundFile copy = Platform::CompoundFile::Open(saved, Platform::CompoundAccess::Read);
    Platform::CompoundStream stream = copy.Root().OpenStream(u"Workbook", Platform::CompoundAccess::Read);
    Bytes written(stream.Size());
    stream.Read(written.data(), written.size());
    int strings = 0, continues = 0;
    for (std::size_t at = 0; at + 4 <= written.size(); at += 4 + (written[at + 2] | written[at + 3] << 8)) {
        const unsigned id = written[at] | written[at + 1] << 8;
        strings += id == 0x0207;
        continues += id == 0x003C;
    }
    EXPECT_EQ(strings, 1);
    EXPECT_EQ(continues, 0);
}

} // namespace

namespace {

using namespace XlsTesting;

struct CCellShape {
    const char* name;
    Bytes cells;
};

const Bytes kLabelBlankSst = Record(252, {2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0});

std::vector<CCellShape> CellShapes()
{
    std::vector<CCellShape> shapes;
    shapes.push_back({"Label, RString and an empty shared text",
                      Join({TextRecord(0x0204, 0, 0, "plain"), TextRecord(0x00D6, 1, 0, "rich"), LabelRecord(2, 0, 1),
                            NumberRecord(3, 1, 2.5)})});
    {
        // C1:C6 share "=B1*2"; only C1 and C3 point at it.
        Bytes cells;
        for (std::uint16_t r = 0; r < 6; ++r)
            cells = Join({cells, NumberRecord(r, 1, r + 1.0)});
        cells = Join({cells, SharedMember(0, 2, 2, 0, 2), TwiceTheLeftCell(0, 5, 2, 2), NumberRecord(1, 2, 7),
                      SharedMember(2, 2, 6, 0, 2), LabelRecord(3, 2, 0), Record(0x0201, Words({4, 2, 0}))});
        shapes.push_back({"a shared formula's range holding a number, a text, a blank and nothing", cells});
    }
    {
        // C1, C2 wait for the formula of C1 while that of C3 comes first;
        // each waiting cell takes its own formula.
        Bytes cells;
        for (std::uint16_t r = 0; r < 4; ++r)
            cells = Join({cells, NumberRecord(r, 1, r + 1.0)});
        cells = Join({cells, SharedMember(0, 2, 2, 0, 2), SharedMember(2, 2, 6, 2, 2), TwiceTheLeftCell(2, 3, 2, 2),
                      SharedMember(3, 2, 8, 2, 2), SharedMember(1, 2, 4, 0, 2), TwiceTheLeftCell(0, 1, 2, 2)});
        shapes.push_back({"cells waiting for two shared formulas that come in the other order", cells});
    }
    {
        // C1 and C2 point at C1; the formula comes after C2, the last
        // formula cell before it, which is not the range's first.
        Bytes cells;
        for (std::uint16_t r = 0; r < 2; ++r)
            cells = Join({cells, NumberRecord(r, 1, r + 1.0)});
        cells = Join({cells, SharedMember(0, 2, 2, 0, 2), SharedMember(1, 2, 4, 0, 2), TwiceTheLeftCell(0, 1, 2, 2)});
        shapes.push_back({"cells waiting for the first cell of a shared formula that comes after the second", cells});
    }
    shapes.push_back({"a shared formula along a row beside a Label",
                      Join({NumberRecord(7, 0, 5), SharedMember(7, 1, 10, 7, 1), TwiceTheLeftCell(7, 7, 1, 3),
                            TextRecord(0x0204, 7, 2, "x")})});
    {
        // A formula's cached text split over Continue records, one of them
        // holding only the width byte of the characters after it.
        const std::string text = "a cached text over three records";
        const Bytes tokens = Join({Bytes{0x17, static_cast<std::uint8_t>(text.size()), 0}, Bytes(text.begin(), text.end())});
        const Bytes formula = Record(0x0006, Join({Words({0, 3, 0}), Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
                                                   Words({0, 0, 0, static_cast<std::uint16_t>(tokens.size())}), tokens}));
        const Bytes string = Record(0x0207, Join({Words({static_cast<std::uint16_t>(text.size())}), Bytes{0},
                                                  Bytes(text.begin(), text.begin() + 8)}));
        shapes.push_back({"a formula's cached text split at a Continue of its width byte alone",
                          Join({formula, string, Record(0x003C, Bytes{0}),
                                Record(0x003C, Join({Bytes{0}, Bytes(text.begin() + 8, text.end())})),
                                NumberRecord(1, 3, 2)})});
    }
    {
        // {=A1:A2*10} over B1:B2, its Array record after both cells: once
        // after cells that point at B1, once after cells that hold formulas
        // of their own (=A1+5, whose cached values say otherwise).
        const Bytes area = Join({Bytes{0x25}, Words({0, 1, 0xC000, 0xC000}), Bytes{0x1E, 10, 0, 0x05}});
        const Bytes array = Record(0x0221, Join({Words({0, 1}), Bytes{1, 1}, Words({0, 0, 0}),
                                                 Words({static_cast<std::uint16_t>(area.size())}), area}));
        const Bytes pointer = Join({Bytes{0x01}, Words({0, 1})});
        const auto own = [](std::uint16_t row) { return Join({Bytes{0x44}, Words({row, 0xC000}), Bytes{0x1E, 5, 0, 0x03}}); };
        const Bytes numbers = Join({NumberRecord(0, 0, 1), NumberRecord(1, 0, 2)});
        shapes.push_back({"an Array record after the cells of its range that point at it",
                          Join({numbers, FormulaRecord(0, 1, 10, 0, pointer), FormulaRecord(1, 1, 20, 0, pointer), array})});
        shapes.push_back({"an Array record after cells of its range with formulas of their own",
                          Join({numbers, FormulaRecord(0, 1, 10, 0, own(0)), FormulaRecord(1, 1, 20, 0, own(1)), array})});
    }
    // A Label whose count runs past its body, of 8-bit and of 16-bit
    // characters: xlrd reads the characters the body holds, and so do we.
    shapes.push_back({"Labels whose count runs past their body",
                      Join({Record(0x0204, Join({Words({0, 0, 15, 9}), Bytes{0, 'h', 'i'}})),
                            Record(0x0204, Join({Words({1, 0, 15, 5}), Bytes{1, 'o', 0, 'k', 0}})),
                            NumberRecord(2, 0, 3)})});
    return shapes;
}

class XlsCellRecordPeers : public XlsRecordOrderPeers {
protected:
    std::string Write(const std::string& name, const Bytes& cells)
    {
        const std::string path = folder + "/" + name + ".xls";
        CBookParts globals;
        globals.sstBytes = kLabelBlankSst;
        const Bytes file = CompoundWith(OneSheetBook(globals.Globals(), SheetOf({Dimensions(), cells, kWindow2})));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        return path;
    }
    std::string Xlrd(const std::string& path)
    {
        const auto cells = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + path + "'");
        return cells.value_or("xlrd failed");
    }
};

// Every cell record kind reads as xlrd reads it, and a shared formula is the
// formula of the cells that point at it and of no other: after a
// recalculation the values are still the file's, and the open names no
// formula it could not read.
TEST_F(XlsCellRecordPeers, EachCellRecordKindAndSharedFormulaLoadsWhatXlrdReads)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    int index = 0;
    for (const CCellShape& shape : CellShapes()) {
        SCOPED_TRACE(shape.name);
        const std::string path = Write("kind" + std::to_string(index++), shape.cells);
        const auto book = XlsPeers::LoadCalculated(*app, path);
        ASSERT_TRUE(book);
        EXPECT_EQ(OurCells(*book), Xlrd(path));
        const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*book);
        const std::u16string message = notes ? notes->Message() : std::u16string();
        EXPECT_EQ(message.find(WbLib::UncompiledFormulaNote), std::u16string::npos) << Utils::ToUtf8(message);
    }
}

// A ShrFmla record that claims a million cells for its two members makes
// those two cells and no other.
TEST_F(XlsCellRecordPeers, ASharedFormulaMakesOnlyTheCellsThatPointAtIt)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    const std::string path = Write("wide-shared", Join({SharedMember(0, 0, 0, 0, 0), TwiceTheLeftCell(0, 3999, 0, 255),
                                                        NumberRecord(4, 3, 4), SharedMember(4, 4, 8, 0, 0)}));
    const auto book = XlsPeers::LoadCalculated(*app, path);
    ASSERT_TRUE(book);
    EXPECT_EQ(OurCells(*book), Xlrd(path));
    const _st_ref used = FirstSheet(*book).UsedRange();
    EXPECT_LE(used.range.last.row, 4);
    EXPECT_LE(used.range.last.column, 4);
    EXPECT_EQ(FirstSheet(*book).FindCell(4, 4)->FormulaText(), u"=D5*2");
}

// Text cells of every record kind are the book's own: a number typed over
// a Label cell is what the save writes, and the empty text stays a text.
TEST_F(XlsCellRecordPeers, TextCellsOfEveryKindSaveAsTheBookHoldsThem)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    const std::string source = Write("texts", CellShapes().front().cells), saved = folder + "/texts-ours.xls";
    auto book = NewBook();
    ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
    FirstSheet(*book).FindCell(0, 0)->SetValue(_st_variant(9.0));
    book->SetFullPath(Utils::DecodeUtf8(source));
    ASSERT_NO_THROW(Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book));
    std::string expected = Xlrd(source);
    const std::string plain = "0 0 0 s plain\n";
    ASSERT_NE(expected.find(plain), std::string::npos) << expected;
    expected.replace(expected.find(plain), plain.size(), "0 0 0 n 9\n");
    EXPECT_EQ(Xlrd(saved), expected);
}

} // namespace

namespace {

using namespace XlsTesting;

// The ids of the records of a saved book's globals, in order.
std::vector<unsigned> SavedGlobalIds(const std::string& path)
{
    const Platform::CompoundFile file = Platform::CompoundFile::Open(path, Platform::CompoundAccess::Read);
    Platform::CompoundStream stream = file.Root().OpenStream(u"Workbook", Platform::CompoundAccess::Read);
    Bytes written(stream.Size());
    stream.Read(written.data(), written.size());
    std::vector<unsigned> ids;
    for (std::size_t at = 0; at + 4 <= written.size(); at += 4 + (written[at + 2] | written[at + 3] << 8)) {
        ids.push_back(written[at] | written[at + 1] << 8);
        if (ids.back() == 10)
            break;
    }
    return ids;
}

// A book marked read-only recommended (WriteProtect) stays marked through
// our save, wherever the writer put the record among the first ones.
TEST_F(XlsRecordOrderPeers, WriteProtectSurvivesTheSave)
{
    struct CPlace {
        const char* name;
        CBookParts globals;
    } places[] = {{"after BOF", {}}, {"after RRTabId", {}}};
    places[0].globals.afterBof = Record(0x0086);
    places[1].globals.beforeWindow = Join({Record(317, {1, 0}), Record(0x0086)});
    int index = 0;
    for (const CPlace& place : places) {
        SCOPED_TRACE(place.name);
        const std::string source = folder + "/protect" + std::to_string(index) + ".xls",
                          saved = folder + "/protect-ours" + std::to_string(index++) + ".xls";
        const Bytes file = CompoundWith(OneSheetBook(place.globals.Globals(), SheetOf({Dimensions(), kCells, kWindow2})));
        std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                      static_cast<std::streamsize>(file.size()));
        auto book = NewBook();
        ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
        book->SetFullPath(Utils::DecodeUtf8(source));
        ASSERT_NO_THROW(Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book));
        const std::vector<unsigned> ids = SavedGlobalIds(saved);
        EXPECT_NE(std::find(ids.begin(), ids.end(), 0x0086u), ids.end());
    }
}

} // namespace

namespace {

// Two sheets whose names differ only in case (xlwt's book, one name
// byte-edited): xlrd opens both, and so do we, the second renamed and
// named in the open's message; the save keeps both.
TEST_F(XlsRecordOrderPeers, TwoSheetsOfOneNameBothOpen)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    const std::string source = folder + "/one-name.xls", saved = folder + "/one-name-ours.xls";
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "make", R"(
import sys, xlwt, olefile
book = xlwt.Workbook()
book.add_sheet('Same').write(0, 0, 1)
book.add_sheet('Samf').write(1, 1, 'two')
book.save(sys.argv[1])
data = open(sys.argv[1], 'rb').read()
open(sys.argv[1], 'wb').write(data.replace(b'Samf', b'same', 1))
)", "'" + source + "'"));
    const auto expected = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + source + "'");
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(*expected, "0 0 0 n 1\n1 1 1 s two\n");
    auto book = NewBook();
    ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
    EXPECT_EQ(OurCells(*book), *expected);
    EXPECT_EQ(book->GetSheets().Item(std::uint32_t{1})->Name(), u"same (2)");
    const WbLib::CLoadNotes* notes = WbLib::LoadNotesOf(*book);
    ASSERT_NE(notes, nullptr);
    EXPECT_NE(Utils::ToUtf8(notes->Message()).find("same (2)"), std::string::npos);
    book->SetFullPath(Utils::DecodeUtf8(source));
    ASSERT_NO_THROW(Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book));
    EXPECT_EQ(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + saved + "'"), expected);
}

// The same with a full-length name whose character across the cut is
// outside the Basic Multilingual Plane (a surrogate pair): the renamed
// sheet drops that character whole rather than keeping half of it.
TEST_F(XlsRecordOrderPeers, RenamedLongSheetNamesAreCutBetweenCharacters)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    const std::string source = folder + "/long-name.xls";
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "make", R"(
import sys, xlwt
book = xlwt.Workbook()
book.add_sheet('a' * 26 + '\U0001F600bbb').write(0, 0, 1)
book.add_sheet('c' * 26 + '\U0001F600bbb').write(1, 1, 2)
book.save(sys.argv[1])
data = open(sys.argv[1], 'rb').read()
open(sys.argv[1], 'wb').write(data.replace(b'c\x00' * 26, b'a\x00' * 26, 1))
)", "'" + source + "'"));
    auto book = NewBook();
    ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
    ASSERT_EQ(book->GetSheets().Count(), 2u);
    EXPECT_EQ(book->GetSheets().Item(std::uint32_t{0})->Name(), std::u16string(26, u'a') + u"\U0001F600bbb");
    EXPECT_EQ(book->GetSheets().Item(std::uint32_t{1})->Name(), std::u16string(26, u'a') + u" (2)");
}

// Sheets whose BoundSheet8 records stand in another order than their
// substreams (xlwt's book, its first two records swapped; their positions
// still name their own substreams): xlrd follows the positions, and so do
// our load and our save, each sheet with its own cells and its kept
// formula across sheets.
TEST_F(XlsRecordOrderPeers, SheetsFindTheirSubstreamsByPosition)
{
    if (!HasXlrd())
        BRINDLE_PEER_MISSING("python3-xlrd");
    const std::string source = folder + "/swapped.xls", saved = folder + "/swapped-ours.xls";
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "make", R"(
import sys, struct, xlwt, olefile
book = xlwt.Workbook()
sheets = [book.add_sheet(name) for name in ('One', 'Second', 'Six')]
sheets[0].write(0, 0, 1)
sheets[1].write(1, 1, 'two')
sheets[1].write(3, 3, xlwt.Formula('SUM(One:Six!A1)'))
sheets[2].write(2, 2, 6)
book.save(sys.argv[1])
ole = olefile.OleFileIO(sys.argv[1], write_mode=True)
data = bytearray(ole.openstream('Workbook').read())
at, found = 0, []
while at + 4 <= len(data) and len(found) < 2:
    kind, size = struct.unpack_from('<HH', data, at)
    if kind == 0x85:
        found.append((at, 4 + size))
    at += 4 + size
(first, first_size), (second, second_size) = found
assert first + first_size == second
data[first:second + second_size] = data[second:second + second_size] + data[first:second]
ole.write_stream('Workbook', bytes(data))
ole.close()
)", "'" + source + "'"));
    const auto expected = PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + source + "'");
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(*expected, "0 1 1 s two\n0 3 3 s \n1 0 0 n 1\n2 2 2 n 6\n");
    auto book = NewBook();
    ASSERT_NO_THROW(Xls::CStorage().Load(Utils::DecodeUtf8(source), *book));
    EXPECT_EQ(OurCells(*book), *expected);
    EXPECT_EQ(book->GetSheets().Item(std::uint32_t{0})->Name(), u"Second");
    book->SetFullPath(Utils::DecodeUtf8(source));
    ASSERT_NO_THROW(Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book));
    // The save finds the kept multi-sheet formula in the sheet's own
    // substream.
    EXPECT_EQ(book->GetConsole().Text().find(u"saved as its value"), std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());
    EXPECT_EQ(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "cells", kXlrdCells, "'" + saved + "'"), expected);
}

} // namespace
