// Conditional formats in a book python3-openpyxl writes, through the real
// open: rules whose bounds are constants or fixed cells (read once for all
// the cells of a refresh) beside rules whose bounds move with the cell or
// read its position, each cell formatted as its rules say after the load,
// after an edit and at empty positions that are drawn.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/ChartArea.h"
#include "model/ChartDataSet.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/Rows.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "platform/tests/TestBound.h"
#include "storage/xml/book/Storage.h"
#include "workbook/BookImpl.h"
#include "workbook/Clipboard.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/Serialization.h"
#include "workbook/Validation.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace XlsxTest {

namespace {

bool RulesPeerHasOpenpyxl()
{
    const std::string python = XLSX_PEER_PYTHON;
    return !python.empty() && std::system((python + " -c 'import openpyxl' > /dev/null 2>&1").c_str()) == 0;
}

// Column A: 1..6 under "between 2 and $E$1+1" (E1 holds 3). Column B:
// 1..6 under "greater than A1" read relatively, against C: 3 everywhere.
// Column C under "=MOD(ROW(),2)=0", a formula that reads the position.
// Column D: text under "equal to "xab"" and, after it in priority,
// "contains "ab"". Column F over the whole column (cells in F1 and F2 only) under
// "less than $E$2" (E2 holds 1): empty positions show it. Each rule has a
// format of its own, named by the font size it sets (10 + its place).
const char* const kWriteRulesBook = R"(
import sys, openpyxl
from openpyxl.formatting.rule import CellIsRule, FormulaRule, Rule
from openpyxl.styles import Font
from openpyxl.styles.differential import DifferentialStyle
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Rules'
for row in range(1, 7):
    ws.cell(row, 1, row)
    ws.cell(row, 2, row)
    ws.cell(row, 3, 3)
ws['E1'] = 3
ws['E2'] = 1
for row, text in enumerate(['ab', 'xab', 'zz', 'AB'], start=1):
    ws.cell(row, 4, text)
ws['F1'] = 0
ws['F2'] = 5
def font(k):
    return Font(size=10 + k)
ws.conditional_formatting.add('A1:A6', CellIsRule(operator='between', formula=['2', '$E$1+1'], font=font(1)))
ws.conditional_formatting.add('B1:B6', CellIsRule(operator='greaterThan', formula=['C1'], font=font(2)))
ws.conditional_formatting.add('C1:C6', FormulaRule(formula=['MOD(ROW(),2)=0'], font=font(3)))
ws.conditional_formatting.add('D1:D4', CellIsRule(operator='equal', formula=['"xab"'], font=font(4)))
ws.conditional_formatting.add('D1:D4', Rule(type='containsText', operator='containsText', text='ab',
    formula=['NOT(ISERROR(SEARCH("ab",D1)))'], dxf=DifferentialStyle(font=font(5))))
ws.conditional_formatting.add('F1:F1048576', CellIsRule(operator='lessThan', formula=['$E$2'], font=font(6)))
wb.save(sys.argv[1])
)";

class CRulesSheet {
public:
    explicit CRulesSheet(Spreadsheet::Book& book)
        : sheet(dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(uint32_t{0})))
    {
        // Each rule's format index by the first cell of its item's range.
        const auto& items = sheet.GetConditionalFormats();
        for (unsigned i = 0; i < items.Count(); ++i) {
            const auto& item = *items.Item(i);
            auto& rules = item.GetRules();
            for (unsigned r = 0; r < rules.Count(); ++r)
                formats[FormatName(item, *rules.Item(r))] = rules.Item(r)->dxf;
        }
    }

    // The format shown at the position: the cell's own mark, or the one an
    // empty position gets where it is drawn.
    std::uint16_t Shown(int row, int column)
    {
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        return cell ? cell->IncrementalStyleIndex() : WbLib::ConditionalFormatting::EmptyPositionOverlay(sheet, {row, column});
    }
    std::uint16_t Format(const std::string& name) const
    {
        const auto found = formats.find(name);
        EXPECT_NE(found, formats.end()) << name;
        return found == formats.end() ? 0 : found->second;
    }
    // "A1 between", "D1 containsText", ...: the item's first cell and the
    // rule's kind, enough to tell the book's rules apart.
    static std::string FormatName(const Spreadsheet::ConditionalFormatting::Item& item,
                                  const Spreadsheet::ConditionalFormatting::Rules::Rule& rule)
    {
        namespace R = Spreadsheet::ConditionalFormatting::Rules;
        const _st_point first = item.Ranges().empty() ? _st_point(0, 0) : item.Ranges().front().first;
        std::string kind = "other";
        if (auto* cellIs = dynamic_cast<const R::CellIs*>(&rule))
            kind = "cellIs" + std::to_string(int(cellIs->op));
        else if (dynamic_cast<const R::Formula*>(&rule))
            kind = "formula";
        else if (dynamic_cast<const R::ContainsText*>(&rule))
            kind = "text";
        return std::string(1, char('A' + first.column)) + std::to_string(first.row + 1) + " " + kind;
    }

    Spreadsheet::Datasheet& sheet;
    std::map<std::string, std::uint16_t> formats;
};

} // namespace

class XlsxRulesPeers : public CXlsxFixture {};

TEST_F(XlsxRulesPeers, FixedAndMovingBoundsFormatTheirCellsAfterLoadAndEdits)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "rules", kWriteRulesBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    CRulesSheet rules(*book);
    namespace R = Spreadsheet::ConditionalFormatting::Rules;
    const std::uint16_t none = 0xFFFF;
    const std::uint16_t between = rules.Format("A1 cellIs" + std::to_string(int(R::CellIs::Between)));
    const std::uint16_t greater = rules.Format("B1 cellIs" + std::to_string(int(R::CellIs::GreaterThan)));
    const std::uint16_t evenRow = rules.Format("C1 formula");
    const std::uint16_t text = rules.Format("D1 text");
    const std::uint16_t equal = rules.Format("D1 cellIs" + std::to_string(int(R::CellIs::Equal)));
    const std::uint16_t less = rules.Format("F1 cellIs" + std::to_string(int(R::CellIs::LessThan)));
    ASSERT_EQ(rules.formats.size(), 6u);

    // Row by row: A, B, C, D and F as each rule decides. D2 meets both of
    // its rules: the one first in priority shows.
    const auto expectColumns = [&](const char* step, const std::vector<std::vector<std::uint16_t>>& expected) {
        SCOPED_TRACE(step);
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE("row " + std::to_string(row + 1));
            EXPECT_EQ(rules.Shown(row, 0), expected[0][row]) << "A";
            EXPECT_EQ(rules.Shown(row, 1), expected[1][row]) << "B";
            EXPECT_EQ(rules.Shown(row, 2), expected[2][row]) << "C";
            EXPECT_EQ(rules.Shown(row, 3), expected[3][row]) << "D";
            EXPECT_EQ(rules.Shown(row, 5), expected[4][row]) << "F";
        }
    };
    const std::vector<std::uint16_t> evenRows = {none, evenRow, none, evenRow, none, evenRow};
    const std::vector<std::uint16_t> texts = {text, equal, none, text, none, none};
    expectColumns("loaded", {{none, between, between, between, none, none},
                             {none, none, none, greater, greater, greater},
                             evenRows,
                             texts,
                             {less, none, less, less, less, less}});

    // The fixed bounds are read again when what they read changes; the
    // moving ones at each cell.
    rules.sheet.FindCell(0, 4)->SetValue(_st_variant(4.0));      // E1: between 2 and 5
    rules.sheet.FindCell(1, 4)->SetValue(_st_variant(-1.0));     // E2: nothing below -1
    rules.sheet.FindCell(4, 2)->SetValue(_st_variant(9.0));      // C5: B5 no longer greater
    rules.sheet.FindCell(0, 5)->SetValue(_st_variant(-3.0));     // F1 below -1
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    expectColumns("edited", {{none, between, between, between, between, none},
                             {none, none, none, greater, none, greater},
                             evenRows,
                             texts,
                             {less, none, none, none, none, none}});
}

namespace {

// Formats and validations over cells that rows and columns inserted or
// removed move: A3:A8 reads its own cells and C4, B3:B8 lies between C4
// and C5, A1 and D1 (a validation) go with row 1, E2:E5 calls a function
// the program does not have; D3:D8 picks from F3:F5.
const char* const kWriteMovedRulesBook = R"(
import sys, openpyxl
from openpyxl.formatting.rule import CellIsRule, FormulaRule
from openpyxl.styles import Font
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Rules"
for row in range(1, 11):
    ws.cell(row, 1, row)
ws["C4"] = 3
ws["C5"] = 7
for row, text in enumerate(("x", "y", "z"), start=3):
    ws.cell(row, 6, text)
ws.conditional_formatting.add("A3:A8", FormulaRule(formula=["A3>$C$4"], font=Font(bold=True)))
ws.conditional_formatting.add("B3:B8", CellIsRule(operator="between", formula=["$C$4", "$C$5"], font=Font(italic=True)))
ws.conditional_formatting.add("A1", FormulaRule(formula=["A1>0"], font=Font(size=14)))
ws.conditional_formatting.add("E2:E5", FormulaRule(formula=['ROMAN(E2)="II"'], font=Font(size=15)))
listed = DataValidation(type="list", formula1="$F$3:$F$5")
listed.add("D3:D8")
ws.add_data_validation(listed)
bounded = DataValidation(type="whole", operator="between", formula1="$C$4", formula2="$C$5")
bounded.add("D1")
ws.add_data_validation(bounded)
wb.save(sys.argv[1])
)";

// "format <ranges> <formulas>" and "valid <ranges> <formula1> <formula2>"
// lines, sorted, as openpyxl reads the saved book.
const char* const kReadMovedRules = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Rules"]
lines = []
for cf in ws.conditional_formatting:
    for rule in cf.rules:
        lines.append("format %s %s" % (cf.sqref, " ".join(rule.formula)))
for dv in ws.data_validations.dataValidation:
    lines.append("valid %s %s %s" % (dv.sqref, dv.formula1, dv.formula2 or ""))
print("\n".join(sorted(lines)))
)";

} // namespace

// The save writes a book's conditional formats and validations where rows
// and columns inserted or removed since the open put them, reading the
// cells they read; those whose cells all went are not written.
TEST_F(XlsxRulesPeers, SavedRulesStandWhereInsertedAndRemovedLinesPutThem)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/moved-rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "moved-rules", kWriteMovedRulesBook, source));
    const struct {
        const char* change;
        const char* expected;
    } cases[] = {
        {"two rows before row 3",
         "format A1 A1>0\nformat A5:A10 A5>$C$6\nformat B5:B10 $C$6 $C$7\nformat E2:E7 ROMAN(E2)=\"II\"\n"
         "valid D1 $C$6 $C$7\nvalid D5:D10 $F$5:$F$7 \n"},
        {"row 1 removed",
         "format A2:A7 A2>$C$3\nformat B2:B7 $C$3 $C$4\nformat E1:E4 ROMAN(E1)=\"II\"\n"
         "valid D2:D7 $F$2:$F$4 \n"},
        {"a column before B",
         "format A1 A1>0\nformat A3:A8 A3>$D$4\nformat C3:C8 $D$4 $D$5\nformat F2:F5 ROMAN(F2)=\"II\"\n"
         "valid E1 $D$4 $D$5\nvalid E3:E8 $G$3:$G$5 \n"},
        // The first row of a format's cells goes: its formula still reads
        // from the format's first cell.
        {"row 3 removed",
         "format A1 A1>0\nformat A3:A7 A3>$C$3\nformat B3:B7 $C$3 $C$4\nformat E2:E4 ROMAN(E2)=\"II\"\n"
         "valid D1 $C$3 $C$4\nvalid D3:D7 $F$3:$F$4 \n"},
        {"rows 1 to 10 removed", "\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        const std::string change = shape.change;
        if (change == "two rows before row 3")
            sheet->GetRows().InsertRange(2, 2);
        else if (change == "row 1 removed")
            sheet->GetRows().RemoveRange(0, 1);
        else if (change == "row 3 removed")
            sheet->GetRows().RemoveRange(2, 1);
        else if (change == "a column before B")
            sheet->GetColumns().InsertRange(1, 1);
        else
            sheet->GetRows().RemoveRange(0, 10);
        const std::u16string saved = PathOf("moved-rules-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-moved-rules", kReadMovedRules,
                                      Utils::ToUtf8(saved))
                      .value_or("(unread)"),
                  shape.expected);
    }
}

namespace {

// Rules reading another sheet: Rules' format reads Data!$B$5 and its
// validation lists Data!$B$5:$B$7; Data's format reads Rules!$C$4. Other
// stands between them.
const char* const kWriteCrossSheetRulesBook = R"(
import sys, openpyxl
from openpyxl.formatting.rule import FormulaRule
from openpyxl.styles import Font
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook()
rules = wb.active
rules.title = "Rules"
other = wb.create_sheet("Other")
data = wb.create_sheet("Data")
for row in range(1, 11):
    rules.cell(row, 3, row)
    data.cell(row, 2, row)
other["A1"] = 1
rules.conditional_formatting.add("A1:A3", FormulaRule(formula=["A1>Data!$B$5"], font=Font(bold=True)))
listed = DataValidation(type="list", formula1="Data!$B$5:$B$7")
listed.add("D1")
rules.add_data_validation(listed)
data.conditional_formatting.add("B5:B7", FormulaRule(formula=["B5>Rules!$C$4"], font=Font(bold=True)))
wb.save(sys.argv[1])
)";

// "<sheet> format <ranges> <formulas>" and "<sheet> valid <ranges>
// <formula1>" lines of every sheet but Other: Rules and Data, or what they
// were renamed.
const char* const kReadCrossSheetRules = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
lines = []
for ws in (ws for ws in wb.worksheets if ws.title != "Other"):
    name = ws.title
    for cf in ws.conditional_formatting:
        for rule in cf.rules:
            lines.append("%s format %s %s" % (name, cf.sqref, " ".join(rule.formula)))
    for dv in ws.data_validations.dataValidation:
        lines.append("%s valid %s %s" % (name, dv.sqref, dv.formula1))
print("\n".join(lines))
)";

} // namespace

// A rule's formula that reads another sheet follows the rows inserted and
// removed there, whatever sheets were added or removed between the change
// and the save.
TEST_F(XlsxRulesPeers, SavedRulesReadingAnotherSheetFollowItsLines)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/cross-rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "cross-rules", kWriteCrossSheetRulesBook, source));
    const struct {
        const char* change;
        const char* expected;
    } cases[] = {
        {"two rows inserted on Data",
         "Rules format A1:A3 A1>Data!$B$7\nRules valid D1 Data!$B$7:$B$9\nData format B7:B9 B7>Rules!$C$4\n"},
        {"two rows inserted on Data, then Other removed",
         "Rules format A1:A3 A1>Data!$B$7\nRules valid D1 Data!$B$7:$B$9\nData format B7:B9 B7>Rules!$C$4\n"},
        {"Other removed, then two rows inserted on Data",
         "Rules format A1:A3 A1>Data!$B$7\nRules valid D1 Data!$B$7:$B$9\nData format B7:B9 B7>Rules!$C$4\n"},
        {"row 4 removed on Rules",
         "Rules format A1:A3 A1>Data!$B$5\nRules valid D1 Data!$B$5:$B$7\nData format B5:B7 B5>#REF!\n"},
        {"row 3 removed on Rules",
         "Rules format A1:A2 A1>Data!$B$5\nRules valid D1 Data!$B$5:$B$7\nData format B5:B7 B5>Rules!$C$3\n"},
        {"rows 6 and 7 removed on Data",
         "Rules format A1:A3 A1>Data!$B$5\nRules valid D1 Data!$B$5\nData format B5 B5>Rules!$C$4\n"},
        // Texts name a renamed sheet by its new name, and follow its lines.
        {"Data renamed New Data, then two rows inserted on it",
         "Rules format A1:A3 A1>'New Data'!$B$7\nRules valid D1 'New Data'!$B$7:$B$9\n"
         "New Data format B7:B9 B7>Rules!$C$4\n"},
        {"Rules renamed R2, then row 3 removed on it",
         "R2 format A1:A2 A1>Data!$B$5\nR2 valid D1 Data!$B$5:$B$7\nData format B5:B7 B5>'R2'!$C$3\n"},
        {"Data renamed New Data", "Rules format A1:A3 A1>'New Data'!$B$5\nRules valid D1 'New Data'!$B$5:$B$7\n"
                                  "New Data format B5:B7 B5>Rules!$C$4\n"},
        // A removed sheet's cells are #REF!, as the book's rules read them,
        // also once a new sheet takes its name (the save leaves the removed
        // sheet's part as the file had it).
        {"Data removed", "Rules format A1:A3 A1>#REF!\nRules valid D1 #REF!\nData format B5:B7 B5>Rules!$C$4\n"},
        {"Data removed, then a sheet named Data added",
         "Rules format A1:A3 A1>#REF!\nRules valid D1 #REF!\nData format B5:B7 B5>Rules!$C$4\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        Spreadsheet::Sheets& sheets = book->GetSheets();
        auto* rules = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(std::u16string_view(u"Rules")));
        auto* data = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(std::u16string_view(u"Data")));
        Spreadsheet::Sheet* other = sheets.Item(std::u16string_view(u"Other"));
        ASSERT_TRUE(rules && data && other);
        const std::string change = shape.change;
        if (change.starts_with("Other removed"))
            sheets.Remove(other);
        if (change.starts_with("two rows inserted on Data") || change.ends_with("two rows inserted on Data"))
            data->GetRows().InsertRange(1, 2);
        if (change.ends_with("then Other removed"))
            sheets.Remove(other);
        if (change == "row 4 removed on Rules")
            rules->GetRows().RemoveRange(3, 1);
        if (change == "row 3 removed on Rules")
            rules->GetRows().RemoveRange(2, 1);
        if (change == "rows 6 and 7 removed on Data")
            data->GetRows().RemoveRange(5, 2);
        if (change.starts_with("Data renamed New Data")) {
            data->SetName(u"New Data");
            if (change.ends_with("inserted on it"))
                data->GetRows().InsertRange(1, 2);
        }
        if (change.starts_with("Data removed")) {
            sheets.Remove(data);
            if (change.ends_with("added")) {
                auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
                    Spreadsheet::Factory::Current().CreateDatasheet(book.Get(), sheets.NextFreeIndex()));
                added->SetName(u"Data");
                sheets.Add(added.Get());
            }
        }
        if (change.starts_with("Rules renamed R2")) {
            rules->SetName(u"R2");
            rules->GetRows().RemoveRange(2, 1);
        }
        const std::u16string saved = PathOf("cross-rules-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-cross-rules", kReadCrossSheetRules,
                                      Utils::ToUtf8(saved))
                      .value_or("(unread)"),
                  shape.expected);
    }
}

// A rule reading another sheet goes on reading it once that sheet is
// renamed, in the book and through the program's own format.
TEST_F(XlsxRulesPeers, RulesReadingARenamedSheetReadItUnderItsNewName)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    XmlStorage::Register(*app);
    const std::string source = folder + "/renamed-rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "renamed-rules", kWriteCrossSheetRulesBook, source));
    for (const char* renames : {"", "New Data", "It's,B5", "Tmp,Data"}) {
        SCOPED_TRACE(renames);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        Spreadsheet::Sheet* data = book->GetSheets().Item(std::u16string_view(u"Data"));
        ASSERT_TRUE(data);
        std::istringstream steps(renames);
        for (std::string name; std::getline(steps, name, ',');)
            data->SetName(Utils::DecodeUtf8(name));
        // D1 lists Data!B5:B7, which hold 5, 6 and 7.
        const auto lists = [](Spreadsheet::Book& opened) {
            auto* rules = dynamic_cast<Spreadsheet::Datasheet*>(opened.GetSheets().Item(uint32_t{0}));
            if (!rules)
                return false;
            const _st_address d1(rules->SheetIndex(), _st_point(0, 3));
            WbLib::Validation::IRuleCheck* check = WbLib::Validation::RuleAt(*rules, d1);
            return check && check->Test(d1, _st_variant(6.0)) && !check->Test(d1, _st_variant(9.0));
        };
        EXPECT_TRUE(lists(*book));
        const std::u16string own = PathOf("renamed-rules.xml");
        book->SetModified(true, false);
        ASSERT_TRUE(book->SaveAs(own));
        auto again = NewBook();
        ASSERT_TRUE(again->LoadFromPath(own));
        EXPECT_TRUE(lists(*again));
    }
}

// A format's formula reads from the format's first cell: rows removed
// under that cell leave it reading from the cell that is first now, as it
// did for that cell before, rather than from a removed one.
TEST_F(XlsxRulesPeers, AFormatWhoseFirstRowGoesReadsFromItsNewFirstCell)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    XmlStorage::Register(*app);
    const std::string source = folder + "/first-row-rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "first-row-rules", kWriteMovedRulesBook, source));
    // A3:A8 holds 3 to 8 and is bold where it is greater than C4 (3).
    const struct {
        const char* change;
        bool rows;
        int first;
        int count;
        const char* text;
        std::vector<bool> bold; // A1 to A8
    } cases[] = {
        {"row 2 removed", true, 1, 1, "A2>$C$3", {false, false, true, true, true, true, true, false}},
        {"row 3 removed", true, 2, 1, "A3>$C$3", {false, false, true, true, true, true, true, false}},
        // The bound went: no cell meets the rule any more.
        {"rows 3 and 4 removed", true, 2, 2, "A3>#REF!", {false, false, false, false, false, false, false, false}},
        {"column B removed", false, 1, 1, "A3>$B$4", {false, false, false, true, true, true, true, true}},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        CRulesSheet rules(*book);
        const std::uint16_t bold = rules.Format("A3 formula");
        if (shape.rows)
            rules.sheet.GetRows().RemoveRange(shape.first, shape.count);
        else
            rules.sheet.GetColumns().RemoveRange(shape.first, shape.count);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        std::string text = "(no format)";
        const auto& items = rules.sheet.GetConditionalFormats();
        for (unsigned i = 0; i < items.Count(); ++i)
            for (const auto& rule : items.Item(i)->GetRules())
                if (dynamic_cast<const Spreadsheet::ConditionalFormatting::Rules::Formula*>(rule.Get()) &&
                    rule->dxf == bold)
                    text = Utils::ToUtf8(rule->Formulas().front()->FormulaText());
        EXPECT_EQ(text, shape.text);
        if (shape.bold.empty())
            continue;
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(rules.Shown(row, 0) == bold, shape.bold[row]) << "A" << row + 1;
        // The program's own format keeps the rule as its text reads.
        const std::u16string own = PathOf("first-row-rules.xml");
        book->SetModified(true, false);
        ASSERT_TRUE(book->SaveAs(own));
        book = NewBook();
        ASSERT_TRUE(book->LoadFromPath(own));
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        CRulesSheet reopened(*book);
        const std::uint16_t boldAgain = reopened.Format(std::string(1, 'A') + (shape.change == std::string("row 2 removed") ? "2" : "3") + " formula");
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(reopened.Shown(row, 0) == boldAgain, shape.bold[row]) << "reopened A" << row + 1;
    }
}

namespace {

// Validations whose formulas read relative to their first cell: B3:B8 asks
// for more than the A of its row (A1:A10 hold 1 to 10), D3:D8 lists the
// three F cells from its row down, B12:D12 asks for more than the cell
// above (B11:D11 hold 5, 6, 7).
const char* const kWriteRelativeValidations = R"(
import sys, openpyxl
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Rules"
for row in range(1, 11):
    ws.cell(row, 1, row)
    ws.cell(row, 6, "x%d" % row)
for column, value in ((2, 5), (3, 6), (4, 7)):
    ws.cell(11, column, value)
for sqref, kind, formula in (("B3:B8", "decimal", "A3"), ("D3:D8", "list", "$F3:$F5"), ("B12:D12", "decimal", "B11")):
    rule = DataValidation(type=kind, formula1=formula, operator=None if kind == "list" else "greaterThan")
    rule.add(sqref)
    ws.add_data_validation(rule)
wb.save(sys.argv[1])
)";

} // namespace

// A validation's formulas read from its first cell: rows or columns removed
// under that cell leave them reading from the cell that is first now, as
// they did for it before, in the book and in the saved file.
TEST_F(XlsxRulesPeers, AValidationWhoseFirstLineGoesReadsFromItsNewFirstCell)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/first-row-validations.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "first-row-validations", kWriteRelativeValidations,
                                    source));
    const struct {
        const char* change;
        bool rows;
        int first;
        int count;
        const char* saved;
        // The rule's first cell now, and the number its formula reads there.
        int row;
        int column;
        double bound;
    } cases[] = {
        {"row 2 removed", true, 1, 1,
         "valid B11:D11 B10 \nvalid B2:B7 A2 \nvalid D2:D7 $F2:$F4 \n", 1, 1, 3},
        {"row 3 removed", true, 2, 1,
         "valid B11:D11 B10 \nvalid B3:B7 A3 \nvalid D3:D7 $F3:$F5 \n", 2, 1, 4},
        {"rows 3 and 4 removed", true, 2, 2,
         "valid B10:D10 B9 \nvalid B3:B6 A3 \nvalid D3:D6 $F3:$F5 \n", 2, 1, 5},
        {"column B removed", false, 1, 1,
         "valid B12:C12 B11 \nvalid C3:C8 $E3:$E5 \n", 11, 1, 6},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        if (shape.rows)
            sheet->GetRows().RemoveRange(shape.first, shape.count);
        else
            sheet->GetColumns().RemoveRange(shape.first, shape.count);
        // The book checks an entry there against the bound the file meant.
        const _st_address first(sheet->SheetIndex(), _st_point(shape.row, shape.column));
        WbLib::Validation::IRuleCheck* check = WbLib::Validation::RuleAt(*sheet, first);
        ASSERT_TRUE(check);
        EXPECT_FALSE(check->Test(first, _st_variant(shape.bound - 0.5)));
        EXPECT_TRUE(check->Test(first, _st_variant(shape.bound + 0.5)));
        const std::u16string saved = PathOf("first-row-validations-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-first-row-validations", kReadMovedRules,
                                      Utils::ToUtf8(saved))
                      .value_or("(unread)"),
                  shape.saved);
    }
}

namespace {

// Merged ranges A3:B4, C10:D10 and E5:E6; a link to a web page on A7 and
// one to Data!A10 on B8.
const char* const kWriteMergesAndLinks = R"(
import sys, openpyxl
from openpyxl.worksheet.hyperlink import Hyperlink
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for row in range(1, 13):
    ws.cell(row, 1, row)
for merged in ("A3:B4", "C10:D10", "E5:E6"):
    ws.merge_cells(merged)
ws["A7"].hyperlink = "http://example.com/a7"
ws["B8"] = "to A10"
ws["B8"].hyperlink = Hyperlink(ref="B8", location="Data!A10")
wb.save(sys.argv[1])
)";

// "merge <range>" and "link <cell> <target or location>" lines, sorted.
const char* const kReadMergesAndLinks = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Data"]
lines = ["merge %s" % merged.coord for merged in ws.merged_cells.ranges]
for row in ws.iter_rows():
    for cell in row:
        if cell.hyperlink is not None:
            lines.append("link %s %s" % (cell.coordinate, cell.hyperlink.target or cell.hyperlink.location))
print("\n".join(sorted(lines)))
)";

} // namespace

// The save writes the file's merged ranges and hyperlinks where inserted
// and removed rows and columns put their cells; a merge left one cell and
// a link whose cell went are not written.
TEST_F(XlsxRulesPeers, SavedMergesAndLinksStandWhereLinesPutThem)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/merges-links.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "merges-links", kWriteMergesAndLinks, source));
    const struct {
        const char* change;
        const char* expected;
    } cases[] = {
        {"two rows before row 3",
         "link A9 http://example.com/a7\nlink B10 Data!A12\nmerge A5:B6\nmerge C12:D12\nmerge E7:E8\n"},
        {"row 5 removed", "link A6 http://example.com/a7\nlink B7 Data!A9\nmerge A3:B4\nmerge C9:D9\n"},
        {"rows 7 and 8 removed", "merge A3:B4\nmerge C8:D8\nmerge E5:E6\n"},
        {"column A removed", "link A8 #REF!\nmerge A3:A4\nmerge B10:C10\nmerge D5:D6\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        const std::string change = shape.change;
        if (change == "two rows before row 3")
            sheet->GetRows().InsertRange(2, 2);
        else if (change == "row 5 removed")
            sheet->GetRows().RemoveRange(4, 1);
        else if (change == "rows 7 and 8 removed")
            sheet->GetRows().RemoveRange(6, 2);
        else
            sheet->GetColumns().RemoveRange(0, 1);
        const std::u16string saved = PathOf("merges-links-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-merges-links", kReadMergesAndLinks,
                                      Utils::ToUtf8(saved))
                      .value_or("(unread)"),
                  shape.expected);
    }
}

namespace {

// A sheet of 20 rows with a filter over A1:B12, a table over D3:F8, a
// manual page break before row 11 and one before column E, a picture
// anchored at B10, the selection on C9, sparklines in G2 and G15 drawn
// from their rows and comments on B3 and B14; xlsxwriter writes it.
const char* const kWriteSheetParts = R"PY(
import struct, sys, zlib, io, xlsxwriter
def png():
    raw = b"\x00\xff\x00\x00"
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet("Data")
for r in range(20):
    for c in range(6):
        ws.write_number(r, c, r * 10 + c)
ws.autofilter("A1:B12")
ws.add_table("D3:F8", {"name": "Sales", "columns": [{"header": "Q"}, {"header": "R"}, {"header": "S"}]})
ws.set_h_pagebreaks([10])
ws.set_v_pagebreaks([4])
ws.insert_image("B10", "dot.png", {"image_data": io.BytesIO(png())})
ws.set_selection("C9")
ws.add_sparkline("G2", {"range": "Data!A2:E2"})
ws.add_sparkline("G15", {"range": "Data!A15:E15"})
ws.write_comment("B3", "three")
ws.write_comment("B14", "fourteen")
book.close()
)PY";

// "filter", "table", "rowbreak", "colbreak", "selection", "comment",
// "picture" (column,row of each anchor cell), "note" (a comment box's
// column,row) and "sparkline" (data, cell) lines as openpyxl reads the book (the
// picture's anchor cells from the drawing part, as openpyxl keeps pictures
// only with an imaging library).
const char* const kReadSheetParts = R"PY(
import re, sys, warnings, zipfile, openpyxl
warnings.simplefilter("ignore")  # openpyxl warns that it drops sparklines
ws = openpyxl.load_workbook(sys.argv[1])["Data"]
lines = ["filter %s" % ws.auto_filter.ref]
for table in ws.tables.values():
    lines.append("table %s %s header %s filter %s" % (table.name, table.ref, table.headerRowCount,
                                                     table.autoFilter.ref if table.autoFilter else None))
lines += ["rowbreak %d" % b.id for b in ws.row_breaks.brk]
lines += ["colbreak %d" % b.id for b in ws.col_breaks.brk]
lines += ["selection %s %s" % (s.activeCell, s.sqref) for s in ws.views.sheetView[0].selection]
lines += ["comment %s %s" % (c.coordinate, c.comment.text) for row in ws.iter_rows() for c in row if c.comment]
with zipfile.ZipFile(sys.argv[1]) as package:
    for name in sorted(n for n in package.namelist() if re.match(r"xl/drawings/drawing\d+\.xml$", n)):
        text = package.read(name).decode()
        cells = re.findall(r"<xdr:col>(\d+)</xdr:col>.*?<xdr:row>(\d+)</xdr:row>", text)
        lines += ["picture %s" % " ".join("%s,%s" % cell for cell in cells)]
    for name in sorted(n for n in package.namelist() if re.match(r"xl/drawings/vmlDrawing\d+\.vml$", n)):
        notes = re.findall(r"<x:Row>(\d+)</x:Row>\s*<x:Column>(\d+)</x:Column>", package.read(name).decode())
        lines += ["note %s,%s" % (column, row) for row, column in notes]
    sheet = package.read("xl/worksheets/sheet1.xml").decode()
    lines += ["sparkline %s %s" % found for found in re.findall(r"<xm:f>([^<]*)</xm:f><xm:sqref>([^<]*)</xm:sqref>", sheet)]
print("\n".join(lines))
)PY";

} // namespace

// A save writes the source's filter, tables, page breaks, selection,
// comments, picture anchors and sparklines where inserted and removed rows
// and columns put their cells: a table whose header row went keeps its rows
// without a header (and filter), one whose rows all went is not written; a
// break, comment or sparkline whose line went goes; a picture whose row
// went stands at the row after. openpyxl reads the save, and LibreOffice
// opens the one with the headerless table.
TEST_F(XlsxRulesPeers, SavedSheetPartsStandWhereLinesPutThem)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import openpyxl, xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/sheet-parts.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "sheet-parts", kWriteSheetParts, source));
    const std::string original =
        PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-sheet-parts", kReadSheetParts, source).value_or("");
    const struct {
        const char* change;
        bool rows;
        bool insert;
        int32_t first;
        int32_t count;
        const char* expected;
    } cases[] = {
        {"row 2 removed", true, false, 1, 1,
         "filter A1:B11\ntable Sales D2:F7 header 1 filter D2:F7\nrowbreak 9\ncolbreak 4\nselection C8 C8\n"
         "comment B2 three\ncomment B13 fourteen\npicture 1,8 1,8\nnote 1,1\nnote 1,12\n"
         "sparkline Data!A14:E14 G14\n"},
        {"two rows before row 3", true, true, 2, 2,
         "filter A1:B14\ntable Sales D5:F10 header 1 filter D5:F10\nrowbreak 12\ncolbreak 4\nselection C11 C11\n"
         "comment B5 three\ncomment B16 fourteen\npicture 1,11 1,11\nnote 1,4\nnote 1,15\n"
         "sparkline Data!A17:E17 G17\nsparkline Data!A2:E2 G2\n"},
        {"the table's rows 3 to 8 removed", true, false, 2, 6,
         "filter A1:B6\nrowbreak 4\ncolbreak 4\nselection C3 C3\ncomment B8 fourteen\npicture 1,3 1,3\nnote 1,7\n"
         "sparkline Data!A9:E9 G9\nsparkline Data!A2:E2 G2\n"},
        {"the header row 3 removed", true, false, 2, 1,
         "filter A1:B11\ntable Sales D3:F7 header 0 filter None\nrowbreak 9\ncolbreak 4\nselection C8 C8\n"
         "comment B13 fourteen\npicture 1,8 1,8\nnote 1,12\nsparkline Data!A14:E14 G14\nsparkline Data!A2:E2 G2\n"},
        {"rows 9 to 11 removed", true, false, 8, 3,
         "filter A1:B9\ntable Sales D3:F8 header 1 filter D3:F8\ncolbreak 4\nselection C9 C9\n"
         "comment B3 three\ncomment B11 fourteen\npicture 1,8 1,8\nnote 1,2\nnote 1,10\n"
         "sparkline Data!A12:E12 G12\nsparkline Data!A2:E2 G2\n"},
        {"column A removed", false, false, 0, 1,
         "filter A1:A12\ntable Sales C3:E8 header 1 filter C3:E8\nrowbreak 10\ncolbreak 3\nselection B9 B9\n"
         "comment A3 three\ncomment A14 fourteen\npicture 0,9 0,9\nnote 0,2\nnote 0,13\n"
         "sparkline Data!A15:D15 F15\nsparkline Data!A2:D2 F2\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        EXPECT_NE(original, shape.expected);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        if (shape.rows && shape.insert)
            sheet->GetRows().InsertRange(shape.first, shape.count);
        else if (shape.rows)
            sheet->GetRows().RemoveRange(shape.first, shape.count);
        else
            sheet->GetColumns().RemoveRange(shape.first, shape.count);
        const std::u16string saved = PathOf("sheet-parts-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-sheet-parts", kReadSheetParts,
                                      Utils::ToUtf8(saved))
                      .value_or("(unread)"),
                  shape.expected);
        if (std::string(shape.change) == "the header row 3 removed" &&
            std::system("command -v soffice > /dev/null 2>&1") == 0) {
            const std::string command = "cd '" + folder + "' && soffice --headless -env:UserInstallation=file://" +
                                        folder + "/lo-profile --convert-to csv --outdir '" + folder + "/lo' '" +
                                        Utils::ToUtf8(saved) + "' > /dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0);
            std::stringstream csv;
            csv << std::ifstream(folder + "/lo/sheet-parts-saved.csv").rdbuf();
            EXPECT_EQ(csv.str().substr(0, 6), "0,1,2,") << csv.str();
        }
    }
}

namespace {

// A sheet of 20 rows by 8 columns with a filter over A1:C12 showing column
// C above 20, a table Wide over D3:G8 (columns Q, R, S, T) and a table Tot
// over D14:G18 whose last row sums its columns; xlsxwriter writes it.
const char* const kWriteTableColumns = R"PY(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet("Data")
for r in range(20):
    for c in range(8):
        ws.write_number(r, c, r * 10 + c)
ws.autofilter("A1:C12")
ws.filter_column("C", "x > 20")
ws.add_table("D3:G8", {"name": "Wide", "columns": [{"header": h} for h in "QRST"]})
ws.add_table("D14:G18", {"name": "Tot", "total_row": True,
                         "columns": [{"header": h, "total_function": "sum"} for h in "KLMN"]})
book.close()
)PY";

// Each table's range, totals rows and column names, then the filter's
// range and filtered columns, as openpyxl reads them.
const char* const kReadTableColumns = R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Data"]
lines = []
for table in sorted(ws.tables.values(), key=lambda t: t.name):
    lines.append("%s %s totals %s columns %s" % (table.name, table.ref, table.totalsRowCount or 0,
                                              ",".join(c.name for c in table.tableColumns)))
lines.append("filter %s %s" % (ws.auto_filter.ref, ",".join(str(c.colId) for c in ws.auto_filter.filterColumn)))
print("\n".join(lines))
)PY";

} // namespace

// Columns inserted or removed inside a table or a filter: the saved table
// lists one column for each column of its range (a new one named apart from
// the others), a filtered column keeps its filter by its place in the range
// and goes with its column, and a table whose totals row went has none.
// openpyxl reads each save and LibreOffice opens it with its cells intact.
TEST_F(XlsxRulesPeers, SavedTablesAndFiltersListTheirColumnsNow)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import openpyxl, xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/table-columns.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "table-columns", kWriteTableColumns, source));
    const auto read = [&](const std::string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-table-columns", kReadTableColumns, path)
            .value_or("(unread)");
    };
    ASSERT_EQ(read(source), "Tot D14:G18 totals 1 columns K,L,M,N\nWide D3:G8 totals 0 columns Q,R,S,T\n"
                            "filter A1:C12 2\n");
    const bool office = std::system("command -v soffice > /dev/null 2>&1") == 0;
    const struct {
        const char* change;
        bool rows;  // rows are only removed
        bool insert;
        int32_t first;
        int32_t count;
        const char* expected;
        const char* csvRow4;  // row 4 as LibreOffice reads the save
    } cases[] = {
        {"column E removed", false, false, 4, 1,
         "Tot D14:F18 totals 1 columns K,M,N\nWide D3:F8 totals 0 columns Q,S,T\nfilter A1:C12 2\n",
         "30,31,32,33,35,36,37"},
        {"two columns inserted before F", false, true, 5, 2,
         "Tot D14:I18 totals 1 columns K,L,Column1,Column2,M,N\nWide D3:I8 totals 0 columns Q,R,Column1,Column2,S,T\n"
         "filter A1:C12 2\n",
         "30,31,32,33,34,,,35,36,37"},
        {"columns E to G removed", false, false, 4, 3,
         "Tot D14:D18 totals 1 columns K\nWide D3:D8 totals 0 columns Q\nfilter A1:C12 2\n", "30,31,32,33,37"},
        {"column A removed", false, false, 0, 1,
         "Tot C14:F18 totals 1 columns K,L,M,N\nWide C3:F8 totals 0 columns Q,R,S,T\nfilter A1:B12 1\n",
         "31,32,33,34,35,36,37"},
        {"the filtered column C removed", false, false, 2, 1,
         "Tot C14:F18 totals 1 columns K,L,M,N\nWide C3:F8 totals 0 columns Q,R,S,T\nfilter A1:B12 \n",
         "30,31,33,34,35,36,37"},
        {"a column inserted before B", false, true, 1, 1,
         "Tot E14:H18 totals 1 columns K,L,M,N\nWide E3:H8 totals 0 columns Q,R,S,T\nfilter A1:D12 3\n",
         "30,,31,32,33,34,35,36,37"},
        {"the totals row 18 removed", true, false, 17, 1,
         "Tot D14:G17 totals 0 columns K,L,M,N\nWide D3:G8 totals 0 columns Q,R,S,T\nfilter A1:C12 2\n",
         "30,31,32,33,34,35,36,37"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        if (shape.rows)
            sheet->GetRows().RemoveRange(shape.first, shape.count);
        else if (shape.insert)
            sheet->GetColumns().InsertRange(shape.first, shape.count);
        else
            sheet->GetColumns().RemoveRange(shape.first, shape.count);
        const std::u16string saved = PathOf("table-columns-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(read(Utils::ToUtf8(saved)), shape.expected);
        if (!office)
            continue;
        std::filesystem::remove(folder + "/lo/table-columns-saved.csv");
        const std::string command = "cd '" + folder + "' && soffice --headless -env:UserInstallation=file://" + folder +
                                    "/lo-profile --convert-to csv --outdir '" + folder + "/lo' '" +
                                    Utils::ToUtf8(saved) + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream csv(folder + "/lo/table-columns-saved.csv");
        std::string row;
        for (int k = 0; k < 4 && std::getline(csv, row); ++k) {
        }
        EXPECT_EQ(row, shape.csvRow4);
    }
}

namespace {

// A sheet of 10 rows whose first 4 rows and first column are frozen.
const char* const kWriteFrozenPane = R"PY(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet("Data")
for r in range(10):
    ws.write_number(r, 0, r)
ws.freeze_panes(4, 1)
book.close()
)PY";

// The pane's columns and rows, its top left cell and state, as openpyxl reads them.
const char* const kReadFrozenPane = R"PY(
import sys, openpyxl
pane = openpyxl.load_workbook(sys.argv[1])["Data"].sheet_view.pane
print("no pane" if pane is None else "pane %d %d %s %s" % (pane.xSplit or 0, pane.ySplit or 0, pane.topLeftCell, pane.state))
)PY";

} // namespace

// A frozen pane keeps the lines it held that stay, and those inserted among
// them, so that its first scrolled line is the one that was; a pane left
// holding none is not saved.
TEST_F(XlsxRulesPeers, SavedFrozenPanesHoldTheLinesThatStay)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import openpyxl, xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/frozen.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "frozen", kWriteFrozenPane, source));
    const auto read = [&](const std::string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-frozen", kReadFrozenPane, path).value_or("(unread)");
    };
    ASSERT_EQ(read(source), "pane 1 4 B5 frozen\n");
    const struct {
        const char* change;
        bool rows;
        bool insert;
        int32_t first;
        int32_t count;
        const char* expected;
    } cases[] = {
        {"rows 2 and 3 removed", true, false, 1, 2, "pane 1 2 B3 frozen\n"},
        {"rows 4 to 6 removed", true, false, 3, 3, "pane 1 3 B4 frozen\n"},
        {"two rows inserted before row 3", true, true, 2, 2, "pane 1 6 B7 frozen\n"},
        {"row 7 removed", true, false, 6, 1, "pane 1 4 B5 frozen\n"},
        {"rows 1 to 6 removed", true, false, 0, 6, "pane 1 0 B1 frozen\n"},
        {"column A removed", false, false, 0, 1, "pane 0 4 A5 frozen\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        if (shape.rows && shape.insert)
            sheet->GetRows().InsertRange(shape.first, shape.count);
        else if (shape.rows)
            sheet->GetRows().RemoveRange(shape.first, shape.count);
        else
            sheet->GetColumns().RemoveRange(shape.first, shape.count);
        const std::u16string saved = PathOf("frozen-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(read(Utils::ToUtf8(saved)), shape.expected);
    }
    // Both frozen parts gone: no pane.
    auto book = LoadFile(Utils::DecodeUtf8(source));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    sheet->GetRows().RemoveRange(0, 4);
    sheet->GetColumns().RemoveRange(0, 1);
    const std::u16string saved = PathOf("frozen-saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    EXPECT_EQ(read(Utils::ToUtf8(saved)), "no pane\n");
}

namespace {

// A picture at B10 whose anchor stands in an alternate content, once as
// the choice and once as the fallback, as newer writers give shapes.
// xlsxwriter writes the picture; no tool at hand writes the wrapper, so
// the script puts the anchor in one.
const char* const kWriteAlternatePicture = R"PY(
import io, re, struct, sys, zipfile, zlib, xlsxwriter
def png():
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))
plain = io.BytesIO()
book = xlsxwriter.Workbook(plain, {"in_memory": True})
ws = book.add_worksheet("Data")
for r in range(20):
    ws.write_number(r, 0, r)
ws.insert_image("B10", "dot.png", {"image_data": io.BytesIO(png())})
book.close()
mc = "http://schemas.openxmlformats.org/markup-compatibility/2006"
with zipfile.ZipFile(plain) as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == "xl/drawings/drawing1.xml":
            text = data.decode()
            anchor = re.search(r"<xdr:twoCellAnchor.*?</xdr:twoCellAnchor>", text, re.S).group(0)
            wrapped = ('<mc:AlternateContent xmlns:mc="%s"><mc:Choice xmlns:a14="http://schemas.microsoft.com/'
                       'office/drawing/2010/main" Requires="a14">%s</mc:Choice><mc:Fallback>%s</mc:Fallback>'
                       '</mc:AlternateContent>' % (mc, anchor, anchor))
            data = text.replace(anchor, wrapped).encode()
        target.writestr(item, data)
)PY";

// Each anchor cell (column,row) of the drawing, in order.
const char* const kReadAlternatePicture = R"PY(
import re, sys, zipfile
text = zipfile.ZipFile(sys.argv[1]).read("xl/drawings/drawing1.xml").decode()
print(" ".join("%s,%s" % cell for cell in re.findall(r"<xdr:col>(\d+)</xdr:col>.*?<xdr:row>(\d+)</xdr:row>", text, re.S)))
)PY";

} // namespace

// An anchor inside an alternate content moves with its cells in each of
// its copies.
TEST_F(XlsxRulesPeers, SavedAnchorsInAlternateContentMoveWithTheirCells)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlsxwriter");
    const std::string source = folder + "/alternate.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "alternate", kWriteAlternatePicture, source));
    const auto read = [&](const std::string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-alternate", kReadAlternatePicture, path)
            .value_or("(unread)");
    };
    ASSERT_EQ(read(source), "1,9 1,9 1,9 1,9\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    sheet->GetRows().RemoveRange(1, 2);
    sheet->GetColumns().InsertRange(0, 1);
    const std::u16string saved = PathOf("alternate-saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    EXPECT_EQ(read(Utils::ToUtf8(saved)), "2,7 2,7 2,7 2,7\n");
}

namespace {

// Sheets Data and Other: a sparkline in Other!C1 drawn from Data!A2:E2.
const char* const kWriteOtherSheetSparkline = R"PY(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
data = book.add_worksheet("Data")
for r in range(5):
    for c in range(5):
        data.write_number(r, c, r * 10 + c)
other = book.add_worksheet("Other")
other.write_number(0, 0, 1)
other.add_sparkline("C1", {"range": "Data!A2:E2"})
book.close()
)PY";

// "<sheet> <data> <cell>" for each sparkline of each sheet.
const char* const kReadSparklines = R"PY(
import re, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as package:
    for k in (1, 2):
        sheet = package.read("xl/worksheets/sheet%d.xml" % k).decode()
        for found in re.findall(r"<xm:f>([^<]*)</xm:f><xm:sqref>([^<]*)</xm:sqref>", sheet):
            print("sheet%d %s %s" % ((k,) + found))
)PY";

} // namespace

// A sparkline on one sheet drawn from another follows the lines of each:
// its data those of the sheet it reads, its cell those of its own sheet.
TEST_F(XlsxRulesPeers, SavedSparklinesReadingAnotherSheetFollowItsLines)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlsxwriter");
    const std::string source = folder + "/other-sparkline.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "other-sparkline", kWriteOtherSheetSparkline, source));
    const auto read = [&](const std::string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-sparklines", kReadSparklines, path)
            .value_or("(unread)");
    };
    ASSERT_EQ(read(source), "sheet2 Data!A2:E2 C1\n");
    const struct {
        const char* sheet;
        bool rows;
        int32_t first;
        const char* expected;
    } cases[] = {
        {"Data", true, 0, "sheet2 Data!A1:E1 C1\n"},
        {"Data", false, 1, "sheet2 Data!A2:D2 C1\n"},
        {"Other", false, 0, "sheet2 Data!A2:E2 B1\n"},
        {"Other", true, 0, ""},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(std::string(shape.sheet) + (shape.rows ? " row " : " column ") + std::to_string(shape.first));
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(Utils::DecodeUtf8(shape.sheet)));
        ASSERT_TRUE(sheet);
        if (shape.rows)
            sheet->GetRows().RemoveRange(shape.first, 1);
        else
            sheet->GetColumns().RemoveRange(shape.first, 1);
        const std::u16string saved = PathOf("other-sparkline-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(read(Utils::ToUtf8(saved)), shape.expected);
    }
}

namespace {

// Comments on B3 and B14 (xlsxwriter writes them) with threads of the same
// cells beside them, B3's with a reply: no tool at hand writes threads, so
// the script adds the part, its relationship and its content type.
const char* const kWriteThreadedComments = R"PY(
import io, re, sys, zipfile, xlsxwriter
plain = io.BytesIO()
book = xlsxwriter.Workbook(plain, {"in_memory": True})
ws = book.add_worksheet("Data")
for r in range(20):
    ws.write_number(r, 0, r)
ws.write_comment("B3", "three")
ws.write_comment("B14", "fourteen")
book.close()
ns = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments"
thread = '<threadedComment ref="%s" dT="2024-01-01T00:00:00.00" personId="{0}" id="{%s}"%s><text>%s</text></threadedComment>'
threads = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<ThreadedComments xmlns="%s">' % ns +
           thread % ("B3", "00000000-0000-0000-0000-000000000001", "", "three") +
           thread % ("B3", "00000000-0000-0000-0000-000000000002",
                     ' parentId="{00000000-0000-0000-0000-000000000001}"', "reply") +
           thread % ("B14", "00000000-0000-0000-0000-000000000003", "", "fourteen") + "</ThreadedComments>")
with zipfile.ZipFile(plain) as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename).decode("latin-1")
        if item.filename == "xl/worksheets/_rels/sheet1.xml.rels":
            data = data.replace("</Relationships>", '<Relationship Id="rIdT1" Type="http://schemas.microsoft.com/'
                                'office/2017/10/relationships/threadedComment" Target="../threadedComments/'
                                'threadedComment1.xml"/></Relationships>')
        if item.filename == "[Content_Types].xml":
            data = data.replace("</Types>", '<Override PartName="/xl/threadedComments/threadedComment1.xml" '
                                'ContentType="application/vnd.ms-excel.threadedcomments+xml"/></Types>')
        target.writestr(item, data.encode("latin-1"))
    target.writestr("xl/threadedComments/threadedComment1.xml", threads)
)PY";

// "comment <cell> <text>" as openpyxl reads the comments, then "thread
// <cell> <text>" for each threaded comment.
const char* const kReadThreadedComments = R"PY(
import re, sys, zipfile, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Data"]
lines = ["comment %s %s" % (c.coordinate, c.comment.text) for row in ws.iter_rows() for c in row if c.comment]
text = zipfile.ZipFile(sys.argv[1]).read("xl/threadedComments/threadedComment1.xml").decode()
lines += ["thread %s %s" % found for found in re.findall(r'<threadedComment ref="([^"]*)".*?<text>([^<]*)</text>', text)]
print("\n".join(lines))
)PY";

} // namespace

// Threaded comments stand by their cells as the comments beside them do;
// a thread whose cell went goes with its replies.
TEST_F(XlsxRulesPeers, SavedThreadedCommentsStandByTheirCells)
{
    if (!RulesPeerHasOpenpyxl() || std::system((std::string(XLSX_PEER_PYTHON) + " -c 'import xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/threads.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "threads", kWriteThreadedComments, source));
    const auto read = [&](const std::string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-threads", kReadThreadedComments, path)
            .value_or("(unread)");
    };
    ASSERT_EQ(read(source), "comment B3 three\ncomment B14 fourteen\nthread B3 three\nthread B3 reply\n"
                            "thread B14 fourteen\n");
    const struct {
        const char* change;
        bool rows;
        int32_t first;
        const char* expected;
    } cases[] = {
        {"row 1 removed", true, 0,
         "comment B2 three\ncomment B13 fourteen\nthread B2 three\nthread B2 reply\nthread B13 fourteen\n"},
        {"row 3 removed", true, 2, "comment B13 fourteen\nthread B13 fourteen\n"},
        {"column A removed", false, 0,
         "comment A3 three\ncomment A14 fourteen\nthread A3 three\nthread A3 reply\nthread A14 fourteen\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        if (shape.rows)
            sheet->GetRows().RemoveRange(shape.first, 1);
        else
            sheet->GetColumns().RemoveRange(shape.first, 1);
        const std::u16string saved = PathOf("threads-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(read(Utils::ToUtf8(saved)), shape.expected);
    }
}

namespace {

// Sheet Data with two list validations on B2 and B10 drawn from Other in
// the extension list form newer writers use for lists on other sheets:
// openpyxl writes the book, the script adds the extension.
const char* const kWriteExtensionValidations = R"PY(
import io, sys, zipfile, openpyxl
plain = io.BytesIO()
wb = openpyxl.Workbook()
data = wb.active
data.title = "Data"
for row in range(1, 13):
    data.cell(row, 1, row)
other = wb.create_sheet("Other")
for row in range(1, 4):
    other.cell(row, 1, row)
wb.save(plain)
rule = ('<x14:dataValidation type="list" allowBlank="1"><x14:formula1><xm:f>Other!$A$1:$A$3</xm:f>'
        '</x14:formula1><xm:sqref>%s</xm:sqref></x14:dataValidation>')
ext = ('<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" '
       'xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">'
       '<x14:dataValidations count="2" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">%s%s'
       '</x14:dataValidations></ext></extLst>' % (rule % "B2", rule % "B10"))
with zipfile.ZipFile(plain) as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            data = data.decode().replace("</worksheet>", ext + "</worksheet>").encode()
        target.writestr(item, data)
)PY";

// The extension's count and cells ("none" without the extension).
const char* const kReadExtensionValidations = R"PY(
import re, sys, zipfile
sheet = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
found = re.search(r'<x14:dataValidations count="(\d+)"', sheet)
print("none" if not found else "count %s cells %s" % (found.group(1), " ".join(re.findall(r"<xm:sqref>([^<]*)</xm:sqref>", sheet))))
)PY";

} // namespace

// A list of validations in the extension form says how many it holds once
// some went with their cells, and goes once none is left.
TEST_F(XlsxRulesPeers, SavedExtensionValidationsCountTheRulesLeft)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/ext-valid.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "ext-valid", kWriteExtensionValidations, source));
    const auto read = [&](const std::string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-ext-valid", kReadExtensionValidations, path)
            .value_or("(unread)");
    };
    ASSERT_EQ(read(source), "count 2 cells B2 B10\n");
    const struct {
        const char* change;
        std::vector<int32_t> rows;  // removed one by one, from the last
        const char* expected;
    } cases[] = {
        {"row 1 removed", {0}, "count 2 cells B1 B9\n"},
        {"row 2 removed", {1}, "count 1 cells B9\n"},
        {"rows 2 and 10 removed", {9, 1}, "none\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        for (const int32_t row : shape.rows)
            sheet->GetRows().RemoveRange(row, 1);
        const std::u16string saved = PathOf("ext-valid-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(read(Utils::ToUtf8(saved)), shape.expected);
        EXPECT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "open-ext-valid",
                                        "import sys, openpyxl\nopenpyxl.load_workbook(sys.argv[1])\n",
                                        Utils::ToUtf8(saved)));
    }
}

namespace {

// Sheets Data and Other with a print area on Data: xlsxwriter lists both
// sheets and "Data!Print_Area" among the application properties' titles.
const char* const kWriteTitledSheets = R"PY(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
data = book.add_worksheet("Data")
data.write_number(0, 0, 1)
data.print_area("A1:B5")
book.add_worksheet("Other").write_number(0, 0, 2)
book.close()
)PY";

// The book's sheet names as openpyxl reads them, then the titles of the
// application properties.
const char* const kReadTitles = R"PY(
import re, sys, zipfile, openpyxl
lines = ["sheet " + name for name in openpyxl.load_workbook(sys.argv[1]).sheetnames]
with zipfile.ZipFile(sys.argv[1]) as package:
    titles = re.search(r"<TitlesOfParts>(.*?)</TitlesOfParts>", package.read("docProps/app.xml").decode()).group(1)
lines += ["title " + t.replace("&apos;", "'") for t in re.findall(r"<vt:lpstr>([^<]*)</vt:lpstr>", titles)]
print("\n".join(lines))
)PY";

} // namespace

// Renamed sheets, one only in case, are saved by their names now, in the
// workbook and in the titles other programs show.
TEST_F(XlsxRulesPeers, RenamedSheetsAreTitledByTheirNamesNow)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import openpyxl, xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/titles.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "titles", kWriteTitledSheets, source));
    const auto titles = [&](const std::string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-titles", kReadTitles, path).value_or("(unread)");
    };
    ASSERT_EQ(titles(source), "sheet Data\nsheet Other\ntitle Data\ntitle Other\ntitle Data!Print_Area\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    book->GetSheets().Item(uint32_t{0})->SetName(u"My Data");
    book->GetSheets().Item(uint32_t{1})->SetName(u"OTHER");
    const std::u16string saved = PathOf("titles-saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    EXPECT_EQ(titles(Utils::ToUtf8(saved)),
              "sheet My Data\nsheet OTHER\ntitle My Data\ntitle OTHER\ntitle 'My Data'!Print_Area\n");
}

namespace {

// A column chart on Data plotting Data!B1:B5 with categories from
// Data!A1:A5, and a chart sheet plotting the same values.
const char* const kWriteSheetCharts = R"PY(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet("Data")
for r in range(5):
    ws.write_number(r, 0, r + 1)
    ws.write_number(r, 1, (r + 1) * 10)
chart = book.add_chart({"type": "column"})
chart.add_series({"categories": "=Data!$A$1:$A$5", "values": "=Data!$B$1:$B$5"})
ws.insert_chart("D2", chart)
sheet_chart = book.add_chart({"type": "line"})
sheet_chart.add_series({"values": "=Data!$B$1:$B$5"})
book.add_chartsheet("Plot").set_chart(sheet_chart)
book.close()
)PY";

// The sheets' names, then the series formulas of every chart part.
const char* const kReadChartFormulas = R"PY(
import re, sys, zipfile, openpyxl
lines = ["sheets " + ",".join(openpyxl.load_workbook(sys.argv[1]).sheetnames)]
with zipfile.ZipFile(sys.argv[1]) as package:
    for name in sorted(n for n in package.namelist() if re.match(r"xl/charts/chart\d+\.xml$", n)):
        lines += ["series " + f for f in re.findall(r"<c:f>([^<]*)</c:f>", package.read(name).decode())]
print("\n".join(lines))
)PY";

} // namespace

// The save copies the file's charts: their series name a sheet renamed
// since the open by its new name, and read the cells lines inserted or
// removed since have moved, as the book's own series do.
TEST_F(XlsxRulesPeers, SavedChartSeriesFollowRenamedSheetsAndTheirLines)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl python3-xlsxwriter");
    const std::string source = folder + "/sheet-charts.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "sheet-charts", kWriteSheetCharts, source));
    const struct {
        const char* change;
        const char* expected;
    } cases[] = {
        {"Data renamed It's data",
         "sheets It's data,Plot\nseries 'It''s data'!$A$1:$A$5\nseries 'It''s data'!$B$1:$B$5\n"
         "series 'It''s data'!$B$1:$B$5\n"},
        {"Data renamed D2, then two rows inserted before row 1",
         "sheets D2,Plot\nseries 'D2'!$A$3:$A$7\nseries 'D2'!$B$3:$B$7\nseries 'D2'!$B$3:$B$7\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        const std::string change = shape.change;
        sheet->SetName(change.find("It's") != std::string::npos ? u"It's data" : u"D2");
        if (change.ends_with("before row 1"))
            sheet->GetRows().InsertRange(0, 2);
        // The book's own series plot the same cells.
        std::string plotted = "sheets " + Utils::ToUtf8(sheet->Name()) + ",Plot\n";
        for (uint32_t i = 0; i < book->GetSheets().Count(); ++i)
            for (const auto& shape : book->GetSheets().Item(i)->GetShapes())
                if (auto* chart = dynamic_cast<Spreadsheet::Charts::Area*>(shape.Get()))
                    for (unsigned g = 0; g < chart->GetPlot().Count(); ++g) {
                        Spreadsheet::Charts::Series& series = chart->GetPlot().Item(g)->GetSeries();
                        for (unsigned k = 0; k < series.Count(); ++k)
                            for (const auto* data : {&series.Item(k)->Categories(), &series.Item(k)->Values()})
                                if (auto* reference = dynamic_cast<Spreadsheet::Charts::DataSetRef*>(data->Get()))
                                    plotted += "series " + Utils::ToUtf8(reference->Reference()) + "\n";
                    }
        EXPECT_EQ(plotted, shape.expected);
        const std::u16string saved = PathOf("sheet-charts-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-sheet-charts", kReadChartFormulas,
                                      Utils::ToUtf8(saved))
                      .value_or("(unread)"),
                  shape.expected);
    }
}

// A link to a place on a sheet since renamed goes there under the sheet's
// new name, in the book, in the saved file and through the own format.
TEST_F(XlsxRulesPeers, ALinkToARenamedSheetNamesItByItsNewName)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    XmlStorage::Register(*app);
    const std::string source = folder + "/renamed-links.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "renamed-links", kWriteMergesAndLinks, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    sheet->SetName(u"It's");
    const auto place = [](Spreadsheet::Book& opened) {
        auto* first = dynamic_cast<Spreadsheet::Datasheet*>(opened.GetSheets().Item(uint32_t{0}));
        const Spreadsheet::Cell* b8 = first ? first->FindCell(7, 1) : nullptr;
        const auto link = b8 ? first->GetHyperlinks().Item(b8) : nullptr;
        return link ? Utils::ToUtf8(link->address) : std::string("(no link)");
    };
    EXPECT_EQ(place(*book), "'It''s'!A10");
    const std::u16string saved = PathOf("renamed-links-saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    const std::string read = PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-renamed-links",
                                                 "import sys, openpyxl\n"
                                                 "link = openpyxl.load_workbook(sys.argv[1])[\"It's\"][\"B8\"].hyperlink\n"
                                                 "print(link.location if link else None)\n",
                                                 Utils::ToUtf8(saved))
                                 .value_or("(unread)");
    EXPECT_EQ(read, "'It''s'!A10\n");
    const std::u16string own = PathOf("renamed-links.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(own));
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(own));
    EXPECT_EQ(place(*again), "'It''s'!A10");
}

namespace {

// Data!A1:B4 (a header and three rows) and a pivot cache reading it, the
// part added to openpyxl's book as a writer of pivot tables relates it.
const char* const kWritePivotCacheBook = R"PY(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["Kind", "Amount"])
for row in (("a", 1), ("b", 2), ("a", 3)):
    ws.append(row)
wb.create_sheet("Report")
wb.save(sys.argv[1] + ".tmp")
cache = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<pivotCacheDefinition xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" recordCount="0">'
         '<cacheSource type="worksheet"><worksheetSource ref="A1:B4" sheet="Data"/></cacheSource>'
         '<cacheFields count="2"><cacheField name="Kind" numFmtId="0"><sharedItems/></cacheField>'
         '<cacheField name="Amount" numFmtId="0"><sharedItems/></cacheField></cacheFields></pivotCacheDefinition>')
with zipfile.ZipFile(sys.argv[1] + ".tmp") as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename).decode()
        if item.filename == "[Content_Types].xml":
            data = data.replace("</Types>", '<Override PartName="/xl/pivotCache/pivotCacheDefinition1.xml" '
                'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml"/></Types>')
        elif item.filename == "xl/_rels/workbook.xml.rels":
            data = data.replace("</Relationships>", '<Relationship Id="rIdPivot1" Type="http://schemas.openxmlformats.org/'
                'officeDocument/2006/relationships/pivotCacheDefinition" Target="pivotCache/pivotCacheDefinition1.xml"/>'
                '</Relationships>')
        elif item.filename == "xl/workbook.xml":
            data = data.replace("</workbook>", '<pivotCaches><pivotCache cacheId="1" r:id="rIdPivot1" xmlns:r="http://'
                'schemas.openxmlformats.org/officeDocument/2006/relationships"/></pivotCaches></workbook>')
        target.writestr(item, data)
    target.writestr("xl/pivotCache/pivotCacheDefinition1.xml", cache)
)PY";

} // namespace

// The save copies the file's pivot caches: the sheet each reads names a
// sheet renamed since by its new name, and the range it reads stands where
// inserted rows put its cells.
TEST_F(XlsxRulesPeers, SavedPivotCachesReadTheirSheetUnderItsNewName)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/pivot-cache.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "pivot-cache", kWritePivotCacheBook, source));
    const struct {
        const char* change;
        const char* expected;
    } cases[] = {
        {"nothing changed", "Data,Report: A1:B4 Data\n"},
        {"Data renamed Sales 1", "Sales 1,Report: A1:B4 Sales 1\n"},
        {"Data renamed Sales 1, then a row before row 3", "Sales 1,Report: A1:B5 Sales 1\n"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.change);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_TRUE(sheet);
        const std::string change = shape.change;
        if (change != "nothing changed")
            sheet->SetName(u"Sales 1");
        if (change.ends_with("before row 3"))
            sheet->GetRows().InsertRange(2, 1);
        const std::u16string saved = PathOf("pivot-cache-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-pivot-cache",
                                      "import re, sys, zipfile, openpyxl\n"
                                      "names = \",\".join(openpyxl.load_workbook(sys.argv[1]).sheetnames)\n"
                                      "part = zipfile.ZipFile(sys.argv[1]).read(\"xl/pivotCache/pivotCacheDefinition1.xml\")\n"
                                      "source = re.search(r'<worksheetSource ref=\"([^\"]*)\" sheet=\"([^\"]*)\"', part.decode())\n"
                                      "print(\"%s: %s %s\" % (names, source.group(1), source.group(2)))\n",
                                      Utils::ToUtf8(saved))
                      .value_or("(unread)"),
                  shape.expected);
    }
}

// The file a save copies the rules from is the one the book was last opened
// from or saved as: a second save after a Save As moves them no further,
// and lines inserted after it move them once more, from the saved file.
TEST_F(XlsxRulesPeers, ASaveAsIsWhereLaterSavesMoveTheRulesFrom)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/resaved-rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "resaved-rules", kWriteMovedRulesBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    const auto rulesOf = [&](const std::u16string& path) {
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-resaved-rules", kReadMovedRules, Utils::ToUtf8(path))
            .value_or("(unread)");
    };
    const char* const twoRowsIn =
        "format A1 A1>0\nformat A5:A10 A5>$C$6\nformat B5:B10 $C$6 $C$7\nformat E2:E7 ROMAN(E2)=\"II\"\n"
        "valid D1 $C$6 $C$7\nvalid D5:D10 $F$5:$F$7 \n";
    // The program's save refuses this format; a save of it is what the
    // program's Save As would make of one it allowed.
    auto* xlsx = static_cast<Serialization::CStorage*>(Serialization::FindStorage(u".xlsx"));
    ASSERT_TRUE(xlsx);
    xlsx->SetLoadOnly(false);
    struct CLoadOnlyAgain {
        Serialization::CStorage* storage;
        ~CLoadOnlyAgain() { storage->SetLoadOnly(true); }
    } again{xlsx};
    sheet->GetRows().InsertRange(2, 2);
    const std::u16string first = PathOf("resaved-first.xlsx");
    ASSERT_TRUE(book->SaveAs(first));
    EXPECT_EQ(rulesOf(first), twoRowsIn);
    book->SetModified(true, false);
    ASSERT_TRUE(book->Save());
    EXPECT_EQ(rulesOf(first), twoRowsIn);
    sheet->GetRows().RemoveRange(0, 1);
    const std::u16string second = PathOf("resaved-second.xlsx");
    ASSERT_TRUE(book->SaveAs(second));
    EXPECT_EQ(rulesOf(second), "format A4:A9 A4>$C$5\nformat B4:B9 $C$5 $C$6\nformat E1:E6 ROMAN(E1)=\"II\"\n"
                               "valid D4:D9 $F$4:$F$6 \n");
}

// Lines inserted or removed one by one, as a macro's loop makes them, move
// the rules as one change of them all does, and lines changed apart as the
// same lines changed in another order do.
TEST_F(XlsxRulesPeers, LinesChangedOneByOneMoveTheRulesAsOneChangeDoes)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/stepped-rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "stepped-rules", kWriteMovedRulesBook, source));
    const auto savedRules = [&](const std::function<void(Spreadsheet::Datasheet&)>& change) {
        auto book = LoadFile(Utils::DecodeUtf8(source));
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        if (!sheet)
            return std::string("(no sheet)");
        change(*sheet);
        const std::u16string saved = PathOf("stepped-rules-saved.xlsx");
        if (!Save(*book, saved).empty())
            return std::string("(unsaved)");
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read-stepped-rules", kReadMovedRules,
                                   Utils::ToUtf8(saved))
            .value_or("(unread)");
    };
    const struct {
        const char* shape;
        std::function<void(Spreadsheet::Datasheet&)> steps;
        std::function<void(Spreadsheet::Datasheet&)> once;
    } cases[] = {
        {"rows inserted at one place",
         [](Spreadsheet::Datasheet& s) { for (int i = 0; i < 40; ++i) s.GetRows().InsertRange(3, 1); },
         [](Spreadsheet::Datasheet& s) { s.GetRows().InsertRange(3, 40); }},
        {"rows inserted each below the last",
         [](Spreadsheet::Datasheet& s) { for (int i = 0; i < 40; ++i) s.GetRows().InsertRange(3 + i, 1); },
         [](Spreadsheet::Datasheet& s) { s.GetRows().InsertRange(3, 40); }},
        {"rows removed at one place",
         [](Spreadsheet::Datasheet& s) { for (int i = 0; i < 4; ++i) s.GetRows().RemoveRange(3, 1); },
         [](Spreadsheet::Datasheet& s) { s.GetRows().RemoveRange(3, 4); }},
        {"rows removed each above the last",
         [](Spreadsheet::Datasheet& s) { for (int i = 3; i >= 0; --i) s.GetRows().RemoveRange(3 + i, 1); },
         [](Spreadsheet::Datasheet& s) { s.GetRows().RemoveRange(3, 4); }},
        // Not one change: the same lines changed in an order that no join
        // can take.
        {"rows inserted one apart",
         [](Spreadsheet::Datasheet& s) {
             s.GetRows().InsertRange(2, 1);
             s.GetRows().InsertRange(4, 1);
         },
         [](Spreadsheet::Datasheet& s) {
             s.GetRows().InsertRange(3, 1);
             s.GetRows().InsertRange(2, 1);
         }},
        {"rows removed one apart",
         [](Spreadsheet::Datasheet& s) {
             s.GetRows().RemoveRange(2, 1);
             s.GetRows().RemoveRange(3, 1);
         },
         [](Spreadsheet::Datasheet& s) {
             s.GetRows().RemoveRange(4, 1);
             s.GetRows().RemoveRange(2, 1);
         }},
        {"columns inserted and rows removed in turn",
         [](Spreadsheet::Datasheet& s) {
             for (int i = 0; i < 3; ++i) {
                 s.GetColumns().InsertRange(1, 1);
                 s.GetRows().RemoveRange(0, 1);
             }
         },
         [](Spreadsheet::Datasheet& s) {
             s.GetColumns().InsertRange(1, 3);
             s.GetRows().RemoveRange(0, 3);
         }},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.shape);
        const std::string once = savedRules(shape.once);
        EXPECT_EQ(savedRules(shape.steps), once);
    }
}

namespace {

// 70,000 rules, each over its own cell of column A with its own formula
// ($A<r> > r-1, true for none of the cells), as xlsxwriter writes them.
const char* const kWriteManyRulesBook = R"(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1], {"constant_memory": True})
ws = book.add_worksheet("Rules")
bold = book.add_format({"bold": True})
for r in range(70000):
    ws.write_number(r, 0, r)
for r in range(70000):
    ws.conditional_format(r, 0, r, 0, {"type": "formula", "criteria": "=$A%d>%d" % (r + 1, r), "format": bold})
book.close()
)";

} // namespace

// A book of more rules of their own formulas than 16-bit identifiers
// number opens whole (each rule weighs its bytes, far below the load's
// budget): every rule keeps its text and applies, the last one too.
TEST_F(XlsxRulesPeers, SeventyThousandRulesOfTheirOwnFormulasOpen)
{
    if (!RulesPeerHasOpenpyxl() ||
        std::system((std::string(XLSX_PEER_PYTHON) + " -c 'import xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlsxwriter");
    const std::string source = folder + "/many-rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "many-rules", kWriteManyRulesBook, source));
    const TestBound::CBound bound("a book of 70,000 rules", std::chrono::seconds(240), size_t{2} << 30);
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    const auto& items = sheet->GetConditionalFormats();
    ASSERT_EQ(items.Count(), 70000u);
    const Spreadsheet::ConditionalFormatting::Item* last = nullptr;
    for (unsigned i = 0; i < items.Count() && !last; ++i)
        if (items.Item(i)->Ranges() == std::vector<_st_range>{_st_range({69999, 0}, {69999, 0})})
            last = items.Item(i).Get();
    ASSERT_TRUE(last);
    ASSERT_EQ(last->GetRules().Count(), 1u);
    const std::vector<Spreadsheet::Expression*> formulas = last->GetRules().Item(0)->Formulas();
    ASSERT_FALSE(formulas.empty());
    ASSERT_TRUE(formulas[0]);
    EXPECT_EQ(Utils::ToUtf8(formulas[0]->FormulaText()), "$A70000>69999");
    EXPECT_NE(formulas[0]->FormulaIndex(), Spreadsheet::Expression::NoFormula);
    EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The last cell made true for its rule shows the rule's format.
    Spreadsheet::Cell* cell = sheet->GetCell(69999, 0, true);
    const std::uint16_t before = cell->IncrementalStyleIndex();
    cell->SetValue(_st_variant(1e6));
    EXPECT_NE(cell->IncrementalStyleIndex(), before);
    EXPECT_EQ(cell->IncrementalStyleIndex(), last->GetRules().Item(0)->dxf);
}

// The rules' formula texts, a function the program does not have among
// them, go through the program's own format as the file wrote them.
TEST_F(XlsxRulesPeers, RuleTextsCallingAnUnknownFunctionLastThroughTheOwnFormat)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    XmlStorage::Register(*app);
    const std::string source = folder + "/unknown-rules.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "unknown-rules", kWriteMovedRulesBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    const std::u16string own = PathOf("unknown-rules.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(own));
    book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(own));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_TRUE(sheet);
    std::vector<std::string> texts;
    const auto& items = sheet->GetConditionalFormats();
    for (unsigned i = 0; i < items.Count(); ++i)
        for (const auto& rule : items.Item(i)->GetRules())
            for (const Spreadsheet::Expression* formula : rule->Formulas())
                if (formula)
                    texts.push_back(Utils::ToUtf8(formula->FormulaText()));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"$C$4", "$C$5", "A1>0", "A3>$C$4", "ROMAN(E2)=\"II\""}));
}

namespace {

// Many kinds of rules over overlapping ranges, in one priority order: cell
// values, formulas (one stopping the rest), ranks, averages, duplicates and
// unique values, text, dates, blanks, errors, a colour scale, data bars,
// icons; a rule on another sheet reading this one and a rule reading a name.
const char* const kWriteRuleKindsBook = R"(
import sys, datetime, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet('Data')
other = wb.add_worksheet('Other')
formats = [wb.add_format({'font_size': 10 + k}) for k in range(20)]
for row in range(20):
    ws.write_number(row, 0, [3, 8, 1, 8, 15, 2, 12, 5, 9, 4][row % 10] + row // 10)
    ws.write_datetime(row, 1, datetime.datetime(2024, 1, 1) + datetime.timedelta(days=row * 3),
                      wb.add_format({'num_format': 'yyyy-mm-dd'}))
    ws.write_string(row, 2, ['ab', 'xaby', 'zz', 'ab', 'q'][row % 5])
    if row % 4 == 1:
        ws.write_formula(row, 3, '=1/0')
    elif row % 4 == 2:
        ws.write_number(row, 3, row)
    ws.write_formula(row, 4, '=A%d*2' % (row + 1))
    ws.write_number(row, 5, (row * 7) % 11)
ws.write_number('H1', 6)
wb.define_name('Limit', '=Data!$H$1')
block = 'A1:F20'
rules = [
    ('A1:F20', {'type': 'cell', 'criteria': '>', 'value': 10}),
    ('A1:F20', {'type': 'formula', 'criteria': '=MOD(ROW(),7)=0', 'stop_if_true': True}),
    ('A1:A20', {'type': 'top', 'value': 3}),
    ('A1:F20', {'type': 'bottom', 'value': 10, 'criteria': '%'}),
    ('A1:F20', {'type': 'average', 'criteria': 'above'}),
    ('A1:C20', {'type': 'duplicate'}),
    ('A1:A20', {'type': 'unique'}),
    ('C1:C20', {'type': 'text', 'criteria': 'containing', 'value': 'ab'}),
    ('B1:B20', {'type': 'date', 'criteria': 'between', 'minimum': datetime.datetime(2024, 1, 10),
                'maximum': datetime.datetime(2024, 2, 1)}),
    ('D1:D20', {'type': 'blanks'}),
    ('D1:E20', {'type': 'errors'}),
    ('A1:F20', {'type': 'cell', 'criteria': '>', 'value': 'Limit'}),
    ('A1:A20', {'type': 'cell', 'criteria': '<', 'value': '$F$1+2'}),
]
for k, (where, rule) in enumerate(rules):
    rule['format'] = formats[k]
    ws.conditional_format(where, rule)
ws.conditional_format('F1:F20', {'type': '2_color_scale'})
ws.conditional_format('A1:A20', {'type': 'data_bar'})
ws.conditional_format('E1:E20', {'type': '3_arrows'})
for row in range(5):
    other.write_number(row, 0, row)
other.conditional_format('A1:B5', {'type': 'formula', 'criteria': '=Data!$A$1>2', 'format': formats[19]})
wb.close()
)";

} // namespace

// A book of many rule kinds over overlapping ranges, opened through the real
// path: after the open and after each edit (a value, a name's cell, a text,
// a clear, a cell another sheet's rule reads), each cell read shows what a
// refresh of every item shows.
TEST_F(XlsxRulesPeers, ManyRuleKindsShowAfterEditsWhatARefreshOfEveryItemShows)
{
    if (std::system((std::string(XLSX_PEER_PYTHON) + " -c 'import xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlsxwriter");
    const std::string source = folder + "/rule-kinds.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "rule-kinds", kWriteRuleKindsBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    auto* impl = WbLib::CBookImpl::Of(book.Get());
    ASSERT_TRUE(impl);
    auto& data = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    auto& other = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{1}));
    ASSERT_EQ(data.GetConditionalFormats().Count(), 8u) << "an item for each range the rules name";
    using Shown = std::vector<std::tuple<int, int, int, std::uint16_t, std::uint32_t, std::int32_t, std::int64_t>>;
    // Read from the last cell back, as a page drawn out of order might.
    const auto readAll = [&] {
        Shown shown;
        for (int s = 1; s >= 0; --s) {
            Spreadsheet::Datasheet& sheet = s == 0 ? data : other;
            for (int row = 21; row >= 0; --row)
                for (int column = 7; column >= 0; --column) {
                    const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                    const Spreadsheet::IncrementalStyle* made = cell ? cell->MadeLook() : nullptr;
                    shown.emplace_back(s, row, column,
                                       cell ? cell->IncrementalStyleIndex()
                                            : WbLib::ConditionalFormatting::EmptyPositionOverlay(sheet, {row, column}),
                                       made && made->fill ? made->fill->Foreground().Clr & 0xFFFFFF : 0xFFFFFFFFu,
                                       made ? made->icon : -1, cell ? cell->ConditionalBar() : 0);
                }
        }
        return shown;
    };
    const auto matchesARefresh = [&](const char* step) {
        const Shown read = readAll();
        impl->RefreshConditionalFormats();
        const Shown refreshed = readAll();
        for (std::size_t k = 0; k < read.size(); ++k)
            EXPECT_EQ(read[k], refreshed[k]) << step << ": sheet " << std::get<0>(read[k]) + 1 << " row "
                                             << std::get<1>(read[k]) + 1 << " column " << std::get<2>(read[k]) + 1;
        return read;
    };
    const Shown opened = matchesARefresh("opened");
    const auto set = [&](int row, int column, const _st_variant& value) {
        data.GetCell(row, column, true)->SetValue(value);
    };
    struct Step {
        const char* edit;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"A3 the highest", [&] { set(2, 0, _st_variant(50.0)); }},
        {"the name's cell lowered", [&] { set(0, 7, _st_variant(2.0)); }},
        {"a text that contains the needle", [&] { set(4, 2, _st_variant(u"zabz")); }},
        {"an error replaced by a number", [&] { set(1, 3, _st_variant(7.0)); }},
        {"F1, which a rule's bound reads", [&] { set(0, 5, _st_variant(10.0)); }},
        {"A1, which the other sheet's rule reads", [&] { set(0, 0, _st_variant(1.0)); }},
        {"A5:C7 cleared", [&] { ClipboardLib::ClearRange(data, _st_range({4, 0}, {6, 2}), ClipboardLib::ClearContents); }},
    };
    for (const Step& step : steps) {
        readAll();
        step.run();
        matchesARefresh(step.edit);
    }
    EXPECT_NE(readAll(), opened) << "the edits change what is shown";
}

} // namespace XlsxTest

namespace XlsxTest {

namespace {

// The numbers 1, 2, 3, 4, 100 in columns A, B and D: a colour scale over A
// from black through a middle point at the 50th percentile (red 200) to
// white; arrows over B at the 33rd and 67th percentiles; arrows over D at
// thresholds given by formulas reading E1 (3.5) and E2 (50). G1:G3 ask for
// the percentiles the points stand at, for the peer to work out (openpyxl
// stores no results, so the peer calculates them).
const char* const kWritePercentilePoints = R"(
import sys, openpyxl
from openpyxl.formatting.rule import ColorScaleRule, IconSetRule
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
for row, value in enumerate([1, 2, 3, 4, 100], start=1):
    for column in (1, 2, 4):
        ws.cell(row, column, value)
ws['E1'] = 3.5
ws['E2'] = 50
ws['G1'] = '=PERCENTILE(A1:A5,0.5)'
ws['G2'] = '=PERCENTILE(B1:B5,0.33)'
ws['G3'] = '=PERCENTILE(B1:B5,0.67)'
ws.conditional_formatting.add('A1:A5', ColorScaleRule(start_type='min', start_color='000000', mid_type='percentile',
    mid_value=50, mid_color='C80000', end_type='max', end_color='FFFFFF'))
ws.conditional_formatting.add('B1:B5', IconSetRule('3Arrows', 'percentile', [0, 33, 67]))
ws.conditional_formatting.add('D1:D5', IconSetRule('3Arrows', 'formula', ['0', '$E$1', '$E$2']))
wb.save(sys.argv[1])
)";

} // namespace

// Percentile points stand at the value of that percentile of the range's
// numbers (as PERCENTILE gives it, both ends counted in), not at that
// percent of the way from lowest to highest; formula thresholds of icon sets
// count at their formula's value. The percentiles are checked against the
// peer's calculation of PERCENTILE where the peer is at hand.
TEST_F(XlsxRulesPeers, PercentileAndFormulaPointsStandWhereTheirValuesAre)
{
    if (!RulesPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/percentile-points.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "percentile-points", kWritePercentilePoints, source));
    double median = 3, lowThird = 2.32, highThird = 3.68; // PERCENTILE of 1, 2, 3, 4, 100
    if (std::system("command -v soffice > /dev/null 2>&1") == 0) {
        const std::string command = "cd '" + folder + "' && soffice --headless -env:UserInstallation=file://" + folder +
                                    "/lo-profile --convert-to csv --outdir '" + folder + "/lo' '" + source +
                                    "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream csv(folder + "/lo/percentile-points.csv");
        std::vector<double> computed;
        for (std::string line; std::getline(csv, line);)
            if (const auto comma = line.rfind(','); comma != std::string::npos && comma + 1 < line.size())
                computed.push_back(std::stod(line.substr(comma + 1)));
        ASSERT_EQ(computed.size(), 3u);
        EXPECT_DOUBLE_EQ(computed[0], median);
        EXPECT_NEAR(computed[1], lowThird, 1e-9);
        EXPECT_NEAR(computed[2], highThird, 1e-9);
    }
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    const auto made = [&](int row, int column) {
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        return cell ? cell->MadeLook() : nullptr;
    };
    const auto fill = [&](int row) {
        const Spreadsheet::IncrementalStyle* look = made(row, 0);
        return look && look->fill ? look->fill->Foreground().Clr & 0xFFFFFF : 0xFFFFFFFFu;
    };
    const auto icon = [&](int row, int column) {
        const Spreadsheet::IncrementalStyle* look = made(row, column);
        return look ? look->icon : -1;
    };
    // Colours as blue, green, red bytes: 2 is halfway to the median, 3 on
    // it, 4 barely past it on the way to white.
    const std::uint32_t colours[] = {0x000000, 0x000064, 0x0000C8, 0x0202C8, 0xFFFFFF};
    const double values[] = {1, 2, 3, 4, 100};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row + 1);
        EXPECT_EQ(fill(row), colours[row]);
        const unsigned byPercentile = values[row] >= highThird ? 2 : values[row] >= lowThird ? 1 : 0;
        EXPECT_EQ(icon(row, 1), WbLib::ConditionalFormatting::IconImage(1, byPercentile));
        const unsigned byFormula = values[row] >= 50 ? 2 : values[row] >= 3.5 ? 1 : 0;
        EXPECT_EQ(icon(row, 3), WbLib::ConditionalFormatting::IconImage(1, byFormula));
    }
}

} // namespace XlsxTest
