// Rows and columns inserted and deleted one at a time by a macro, around
// formulas that stand above, inside and below the edits and read single
// cells and ranges across them, from the other sheet and through a name,
// beside formula texts the book keeps uncompiled. The test keeps its own
// account of where every cell and reference went, by the plain rule (a
// line inserted at or before a position pushes it on, a deleted line takes
// its cells, a range loses the lines deleted inside it and breaks when the
// last one goes), and checks the book against it after every edit.

#include "ObjectsFixture.h"

#include "foundation/BytesStream.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "workbook/extractors/Lookups.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

namespace VbaObjectsTest {

namespace line_edits_test_detail {

// A place or a reference on Sheet1 (sheet 0) or Data (sheet 1), 1-based.
struct Area {
    int sheet = 0;
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    bool broken = false;
};

// One line of Sheet1 inserted or deleted.
struct Edit {
    bool rows = true;
    bool inserted = true;
    int at = 1;
};

// A reference follows the edit: a line at or before its first moves it, a
// line inside it widens or narrows it.
void Follow(Area& area, const Edit& edit)
{
    if (area.broken || area.sheet != 0)
        return;
    int& first = edit.rows ? area.firstRow : area.firstColumn;
    int& last = edit.rows ? area.lastRow : area.lastColumn;
    if (edit.inserted) {
        if (edit.at <= first)
            ++first;
        if (edit.at <= last)
            ++last;
        return;
    }
    if (edit.at < first)
        --first;
    if (edit.at <= last)
        --last;
    area.broken = last < first;
}

// A cell follows the edit the same way, and goes with its line.
bool Moves(Area& place, const Edit& edit)
{
    if (place.broken || place.sheet != 0)
        return !place.broken;
    const int at = edit.rows ? place.firstRow : place.firstColumn;
    if (!edit.inserted && at == edit.at) {
        place.broken = true;
        return false;
    }
    Follow(place, edit);
    return true;
}

std::string ColumnName(int column)
{
    std::string name;
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), char('A' + (column - 1) % 26));
    return name;
}

std::string A1(const Area& area)
{
    const std::string first = ColumnName(area.firstColumn) + std::to_string(area.firstRow);
    if (area.firstRow == area.lastRow && area.firstColumn == area.lastColumn)
        return first;
    return first + ":" + ColumnName(area.lastColumn) + std::to_string(area.lastRow);
}

Area At(int sheet, int row, int column) { return {sheet, row, row, column, column}; }
Area AreaOf(int sheet, int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    return {sheet, firstRow, lastRow, firstColumn, lastColumn};
}

struct Filled {
    Area place;
    double value;
};

// A formula summing what it reads, with its own number in the millions so
// that each is told apart wherever it stands: -1 once its range broke.
struct SumFormula {
    Area place;
    Area reads;
    int number;
    bool byName = false;
};

// A formula text the book keeps uncompiled, written over one reference.
struct KeptText {
    Area place;
    Area reads;
    std::string before, after;
    std::string Text() const { return before + (reads.broken ? "#REF!" : A1(reads)) + after; }
};

Spreadsheet::Datasheet* SheetNamed(Spreadsheet::Book& book, const char16_t* name)
{
    return dynamic_cast<Spreadsheet::Datasheet*>(SpreadsheetExtractors::SheetByValue(&book, _st_variant(name)));
}

const Spreadsheet::Cell* CellAt(Spreadsheet::Book& book, const Area& place)
{
    Spreadsheet::Datasheet* sheet = SheetNamed(book, place.sheet == 0 ? u"Sheet1" : u"Data");
    return sheet ? sheet->FindCell(place.firstRow - 1, place.firstColumn - 1) : nullptr;
}

} // namespace line_edits_test_detail

using namespace line_edits_test_detail;

class VbaLineEdits : public CObjectsFixture {
protected:
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove(m_saved, ignored);
    }

    // The book saved and opened again: the texts its formulas are written
    // with, and what they read.
    Spreadsheet::SharedPtr<Spreadsheet::Book> Reopened()
    {
        EXPECT_TRUE(book->SaveAs(Utils::DecodeUtf8(m_saved.string())));
        std::ifstream in(m_saved, std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto reopened = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Spreadsheet::BytesStream stream(xml, u"memory");
        EXPECT_TRUE(reopened->LoadFromStream(stream, u".xml", u"Reopened"));
        reopened->Calculate(true, Spreadsheet::Book::NoSheet);
        return reopened;
    }

    std::filesystem::path m_saved =
        std::filesystem::temp_directory_path() / ("brindle-line-edits-" + std::to_string(::getpid()) + ".xml");
};

TEST_F(VbaLineEdits, EditsOneByOneKeepEveryFormulaOnWhatItRead)
{
    Load("Sub Edit()\n"
         "    Dim at As Long\n"
         "    at = ThisWorkbook.Worksheets(\"Data\").Range(\"Z100\").Value\n"
         "    Select Case ThisWorkbook.Worksheets(\"Data\").Range(\"Z101\").Value\n"
         "    Case 0: ThisWorkbook.Worksheets(\"Sheet1\").Rows(at).Insert\n"
         "    Case 1: ThisWorkbook.Worksheets(\"Sheet1\").Rows(at).Delete\n"
         "    Case 2: ThisWorkbook.Worksheets(\"Sheet1\").Columns(at).Insert\n"
         "    Case 3: ThisWorkbook.Worksheets(\"Sheet1\").Columns(at).Delete\n"
         "    End Select\n"
         "End Sub\n"
         "Sub AddBlock()\n"
         "    ActiveWorkbook.Names.Add \"Block\", \"=Sheet1!$A$6:$A$11\"\n"
         "End Sub\n");
    ASSERT_EQ(Run("AddBlock"), "");
    Spreadsheet::Datasheet& data = *SheetNamed(*book, u"Data");

    // Values down column A and across row 30, each different and growing,
    // so that a range read one line off sums to something else.
    std::vector<Filled> values;
    for (int row = 1; row <= 24; ++row)
        values.push_back({At(0, row, 1), 3.0 * row});
    for (int column = 2; column <= 10; ++column)
        values.push_back({At(0, 30, column), 100.0 * column});
    Area block = AreaOf(0, 6, 11, 1, 1);
    std::vector<SumFormula> formulas = {
        {At(0, 1, 3), At(0, 10, 1), 1},               // above, one cell below it
        {At(0, 2, 4), AreaOf(0, 3, 20, 1, 1), 2},      // above, a range across the edits
        {At(0, 12, 5), AreaOf(0, 5, 9, 1, 1), 3},      // inside, a range above it
        {At(0, 15, 6), AreaOf(0, 14, 18, 1, 1), 4},    // inside its own range's rows
        {At(0, 26, 3), AreaOf(0, 1, 24, 1, 1), 5},     // below everything it reads
        {At(0, 27, 7), AreaOf(0, 30, 30, 2, 6), 6},    // a row range, for column edits
        {At(0, 5, 8), At(0, 22, 1), 7},               // one cell far below
        {At(0, 20, 4), AreaOf(0, 30, 30, 4, 10), 8},   // a row range right of it
        {At(1, 2, 2), AreaOf(0, 4, 16, 1, 1), 9},      // the other sheet, reading across
        {At(1, 3, 2), AreaOf(0, 30, 30, 3, 8), 10},    // the other sheet, a row range
        {At(0, 28, 5), block, 11, true},              // through the name
        {At(1, 4, 2), block, 12, true},               // the name from the other sheet
    };
    std::vector<KeptText> kept = {
        {At(0, 3, 7), At(0, 8, 1), "FOO(", ")+1"},
        {At(0, 22, 3), AreaOf(0, 30, 30, 2, 4), "FOO(", ")"},
    };
    for (const Filled& v : values)
        Sheet1().GetCell(v.place.firstRow - 1, v.place.firstColumn - 1, true)->SetValue(_st_variant(v.value));
    for (const SumFormula& f : formulas) {
        const std::string read = f.byName ? "Block" : (f.place.sheet == 1 ? "Sheet1!" : "") + A1(f.reads);
        Spreadsheet::Datasheet& sheet = f.place.sheet == 0 ? Sheet1() : data;
        sheet.GetCell(f.place.firstRow - 1, f.place.firstColumn - 1, true)
            ->SetFormula(Utils::DecodeUtf8("=IFERROR(SUM(" + read + "),-1)+" + std::to_string(f.number) + "*1000000"));
    }
    for (const KeptText& k : kept) {
        Spreadsheet::Cell* cell = Sheet1().GetCell(k.place.firstRow - 1, k.place.firstColumn - 1, true);
        cell->SetValue(_st_variant(7.0));
        cell->SetUnreadFormula(Utils::DecodeUtf8(k.Text()));
    }
    book->Calculate(true, Spreadsheet::Book::NoSheet);

    auto expected = [&](const SumFormula& f) {
        const Area& reads = f.byName ? block : f.reads;
        double sum = 0;
        for (const Filled& v : values)
            if (!v.place.broken && v.place.firstRow >= reads.firstRow && v.place.firstRow <= reads.lastRow &&
                v.place.firstColumn >= reads.firstColumn && v.place.firstColumn <= reads.lastColumn)
                sum += v.value;
        return (reads.broken ? -1 : sum) + f.number * 1e6;
    };
    auto check = [&](Spreadsheet::Book& checked, const std::string& when) {
        for (const SumFormula& f : formulas) {
            if (f.place.broken)
                continue;
            const Spreadsheet::Cell* cell = CellAt(checked, f.place);
            ASSERT_TRUE(cell && cell->HasFormula()) << when << ": formula " << f.number << " at " << A1(f.place);
            EXPECT_EQ(cell->Value().ToDouble(), expected(f))
                << when << ": formula " << f.number << " " << Utils::ToUtf8(checked.CellFormulaText(*cell));
        }
        for (const KeptText& k : kept) {
            if (k.place.broken)
                continue;
            const Spreadsheet::Cell* cell = CellAt(checked, k.place);
            ASSERT_TRUE(cell) << when << ": kept text at " << A1(k.place);
            EXPECT_EQ(Utils::ToUtf8(std::u16string(cell->UnreadFormula())), k.Text()) << when;
        }
    };

    check(*book, "before the edits");
    std::mt19937 random(161);
    for (int step = 1; step <= 60; ++step) {
        Edit edit;
        const int kind = int(random() % 4);
        edit.rows = kind < 2;
        edit.inserted = kind % 2 == 0;
        // Column A holds the values: columns from B on are deleted, and
        // one insert in ten pushes column A itself.
        edit.at = edit.rows ? 1 + int(random() % 32) : (edit.inserted && random() % 10 == 0 ? 1 : 2 + int(random() % 11));
        data.GetCell(99, 25, true)->SetValue(_st_variant(double(edit.at)));
        data.GetCell(100, 25, true)->SetValue(_st_variant(double(kind)));
        ASSERT_EQ(Run("Edit"), "") << "step " << step << " at " << edit.at << " kind " << kind;
        for (Filled& v : values)
            Moves(v.place, edit);
        for (SumFormula& f : formulas) {
            Moves(f.place, edit);
            Follow(f.reads, edit);
        }
        for (KeptText& k : kept) {
            Moves(k.place, edit);
            Follow(k.reads, edit);
        }
        Follow(block, edit);
        const std::string when = "step " + std::to_string(step) + " (" + (edit.inserted ? "insert " : "delete ") +
                                 (edit.rows ? "row " : "column ") + std::to_string(edit.at) + ")";
        check(*book, when);
        // What the edits left calculated is what a full calculation gives.
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        check(*book, when + " after a full calculation");
        if (HasFatalFailure() || step % 20 != 0)
            continue;
        const auto reopened = Reopened();
        check(*reopened, when + " reopened");
        for (const SumFormula& f : formulas)
            if (!f.place.broken)
                EXPECT_EQ(Utils::ToUtf8(reopened->CellFormulaText(*CellAt(*reopened, f.place))),
                          Utils::ToUtf8(book->CellFormulaText(*CellAt(*book, f.place))))
                    << when;
    }
    // The edits reached every kind of fate: some formulas and a kept text
    // survive, some references broke.
    int standing = 0, broke = 0;
    for (const SumFormula& f : formulas) {
        standing += !f.place.broken;
        broke += !f.place.broken && (f.byName ? block : f.reads).broken;
    }
    EXPECT_GT(standing, 4);
    EXPECT_GT(broke, 0);
}

} // namespace VbaObjectsTest
