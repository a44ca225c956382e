// Conditional formats in a book python3-openpyxl writes, through the real
// open: rules whose bounds are constants or fixed cells (read once for all
// the cells of a refresh) beside rules whose bounds move with the cell or
// read its position, each cell formatted as its rules say after the load,
// after an edit and at empty positions that are drawn.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "workbook/ConditionalFormatEval.h"

#include <cstdlib>
#include <map>
#include <string>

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

} // namespace XlsxTest
