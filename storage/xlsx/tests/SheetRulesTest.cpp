// Conditional formats and data validations of worksheet parts, plain and in
// the 2009 extensions: read into the sheet, and in effect there through the
// workbook layer.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/PartXml.h"

#include "foundation/Variant.h"
#include "model/Cell.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/Sheets.h"
#include "model/ValidationRules.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/FormulaOwners.h"
#include "workbook/LoadNotes.h"
#include "workbook/Validation.h"

#include <cstdio>

namespace XlsxTest {

namespace {

namespace CF = Spreadsheet::ConditionalFormatting;
namespace CFR = Spreadsheet::ConditionalFormatting::Rules;
namespace V = Spreadsheet::Validation;

// Starts with a space so that it can follow the uri attribute directly inside an ext start tag.
// Without these two declarations the x14 and xm prefixes in the fragments would be unbound.
const std::string kX14 = " xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\""
                         " xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"";

// Expects a loaded book whose first sheet is a Datasheet. The cast is to a reference, so a sheet
// of another kind throws std::bad_cast instead of giving a null to check.
Spreadsheet::Datasheet& RulesSheet(Spreadsheet::Book& book)
{
    return dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(uint32_t{0}));
}

std::u16string FormulaOf(const Spreadsheet::Expression* expression)
{
    return expression ? expression->FormulaText() : u"<none>";
}

// Gives rule number index as the kind the caller expects. When the cast fails, the failure is
// recorded and a default-made Kind is returned, so the remaining checks still run, against default
// values. Kind must therefore be default constructible.
template <class Kind>
Kind& RuleAs(const CF::Item& item, unsigned index)
{
    auto* rule = dynamic_cast<Kind*>(item.GetRules().Item(index).Get());
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
    // return type does not allow.
    EXPECT_NE(rule, nullptr) << "rule " << index << " is of another kind";
    // Static, so that the reference returned stays valid after the call. There is one such object
    // for each Kind, and it is shared by all failed casts to that kind.
    static Kind none;
    return rule ? *rule : none;
}

} // namespace

class XlsxSheetRules : public CXlsxFixture {
protected:
    // Loads a one-sheet book around the given worksheet content, with extra parts such as
    // xl/styles.xml appended to the package. A failed load is recorded here with the last message
    // and the null book is still returned, so callers assert on it before using it.
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadRules(const std::string& worksheet, const Entries& extra = {})
    {
        Entries entries = OneSheetBook(worksheet);
        entries.insert(entries.end(), extra.begin(), extra.end());
        auto book = LoadEntries(entries);
        // The emptiness check comes first because back() on an empty vector is undefined, and a
        // load may fail without leaving a message.
        EXPECT_TRUE(book) << (messages->empty() ? std::string() : Xlsm::Xml::Narrow(messages->back()));
        return book;
    }
};

TEST_F(XlsxSheetRules, ConditionalFormatsOfEveryKind)
{
    // The first element mixes usable rules with an unknown operator, an out-of-range dxfId and an
    // unsupported type. The last one holds sixteen rules whose priorities 1 to 16 serve as their
    // names in the checks below.
    auto book = LoadRules(
        "<sheetData/>"
        "<conditionalFormatting sqref=\"A1:A3 C1:C3\">"
        "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"3\" operator=\"between\"><formula>1</formula><formula>5</formula></cfRule>"
        "<cfRule type=\"cellIs\" dxfId=\"70000\" priority=\"1\" operator=\"lessThan\" stopIfTrue=\"1\"><formula>5</formula></cfRule>"
        "<cfRule type=\"beginsWith\" priority=\"4\" text=\"x\"><formula>LEFT(A1,1)=\"x\"</formula></cfRule>"
        "<cfRule type=\"cellIs\" priority=\"2\" operator=\"great\"><formula>7</formula></cfRule>"
        "</conditionalFormatting>"
        "<conditionalFormatting sqref=\"\"><cfRule type=\"duplicateValues\" priority=\"1\"/></conditionalFormatting>"
        "<conditionalFormatting sqref=\"D1:D9\">"
        "<cfRule type=\"iconSet\" priority=\"1\"><iconSet iconSet=\"5Quarters\"><cfvo type=\"percent\" val=\"0\"/>"
        "<cfvo type=\"percent\" val=\"25\" gte=\"0\"/><cfvo type=\"num\" val=\"50\"/><cfvo type=\"formula\" val=\"$E$1\"/>"
        "<cfvo type=\"other\" val=\"90\"/></iconSet></cfRule>"
        "<cfRule type=\"iconSet\" priority=\"2\"><iconSet><cfvo type=\"min\"/><cfvo type=\"max\"/></iconSet></cfRule>"
        "<cfRule type=\"iconSet\" priority=\"3\"/>"
        "<cfRule type=\"top10\" priority=\"4\"/>"
        "<cfRule type=\"top10\" priority=\"5\" bottom=\"1\" percent=\"true\" rank=\"-5\"/>"
        "<cfRule type=\"colorScale\" priority=\"6\"><colorScale><cfvo type=\"min\"/><cfvo type=\"percentile\" val=\"50\"/>"
        "<cfvo type=\"max\"/><color rgb=\"FFF8696B\"/><color theme=\"4\"/><color rgb=\"FF63BE7B\"/></colorScale></cfRule>"
        "<cfRule type=\"dataBar\" priority=\"7\"><dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/>"
        "<color rgb=\"FF638EC6\"/></dataBar></cfRule>"
        "<cfRule type=\"containsText\" operator=\"containsText\" text=\"ab\" priority=\"8\">"
        "<formula>NOT(ISERROR(SEARCH(\"ab\",D1)))</formula></cfRule>"
        "<cfRule type=\"notContainsText\" operator=\"notContains\" text=\"cd\" priority=\"9\"/>"
        "<cfRule type=\"aboveAverage\" aboveAverage=\"0\" priority=\"10\"/>"
        "<cfRule type=\"aboveAverage\" priority=\"11\"/>"
        "<cfRule type=\"duplicateValues\" priority=\"12\"/>"
        "<cfRule type=\"expression\" priority=\"13\"><formula>MOD(ROW(),2)=0</formula></cfRule>"
        "<cfRule type=\"containsBlanks\" priority=\"14\"><formula>LEN(TRIM(D1))=0</formula></cfRule>"
        "<cfRule type=\"notContainsErrors\" priority=\"15\"><formula>NOT(ISERROR(D1))</formula></cfRule>"
        "<cfRule type=\"dataBar\" priority=\"16\"/>"
        "</conditionalFormatting>");
    ASSERT_TRUE(book);
    const CF::Items& items = RulesSheet(*book).GetConditionalFormats();
    // Three conditionalFormatting elements go in and two items come out. The middle one makes no
    // item, so Item(1) below is the one over D1:D9.
    ASSERT_EQ(items.Count(), 2u);

    // One item, two ranges; the rules in the model's order (the largest
    // number first, so that priority 1 is applied last and wins).
    const CF::Item& cells = *items.Item(0);
    ASSERT_EQ(cells.Ranges().size(), 2u);
    // Corners are zero-based, row before column: {0, 0} to {2, 0} is A1:A3, and {0, 2} to {2, 2}
    // on the next line is C1:C3.
    EXPECT_EQ(cells.Ranges()[0], _st_range({0, 0}, {2, 0}));
    EXPECT_EQ(cells.Ranges()[1], _st_range({0, 2}, {2, 2}));
    ASSERT_EQ(cells.GetRules().Count(), 3u) << "beginsWith makes no rule";
    const auto& between = RuleAs<CFR::CellIs>(cells, 0);
    EXPECT_EQ(between.priority, 3);
    EXPECT_EQ(between.op, CFR::CellIs::Between);
    EXPECT_EQ(FormulaOf(between.Formula1()), u"1");
    EXPECT_EQ(FormulaOf(between.Formula2()), u"5");
    EXPECT_EQ(between.dxf, 0);
    const auto& great = RuleAs<CFR::CellIs>(cells, 1);
    EXPECT_EQ(great.priority, 2);
    // An operator name the format does not have does not cost the rule: it is kept, with operator
    // number 7.
    EXPECT_EQ(great.op, 7);
    EXPECT_EQ(great.Formula2(), nullptr);
    // 0xFFFF stands for no partial format, here because the rule has no dxfId.
    EXPECT_EQ(great.dxf, 0xFFFF);
    const auto& less = RuleAs<CFR::CellIs>(cells, 2);
    EXPECT_EQ(less.priority, 1);
    EXPECT_EQ(less.op, 5);
    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464 and point at an unrelated format, so
    // the rule must end up with none instead.
    EXPECT_EQ(less.dxf, 0xFFFF) << "dxfId 70000 is no 16-bit index";
    EXPECT_EQ(less.stopIfTrue, 1);
    // A rule dropped for its type leaves a note on the book's console that names the type.
    EXPECT_NE(ConsoleOf(*book).find(u"Unsupported type of Conditional Formatting Rule: 'beginsWith'"),
              std::u16string::npos);

    const CF::Item& kinds = *items.Item(1);
    // Sixteen rules are written. Priority 3, an iconSet, and priority 16, a dataBar, lack their
    // inner element, which leaves fourteen.
    ASSERT_EQ(kinds.GetRules().Count(), 14u) << "iconSet and dataBar without their element make no rule";
    // Found by priority: the list holds them largest number first.
    auto at = [&](int priority) {
        for (unsigned i = 0; i < kinds.GetRules().Count(); ++i)
            if (kinds.GetRules().Item(i)->priority == priority)
                return i;
        // Records the failure without ending the test, since a lambda that returns a value cannot
        // use a fatal assertion. Index 0 is then returned and the cast in RuleAs will usually
        // report a second mismatch.
        ADD_FAILURE() << "no rule of priority " << priority;
        // The suffix matters: both returns of the lambda must deduce the same type, and i is
        // unsigned.
        return 0u;
    };
    const auto& quarters = RuleAs<CFR::IconSet>(kinds, at(1));
    // The model keeps an icon set as a number, not by name; 5Quarters is 17.
    EXPECT_EQ(quarters.icons, 17);
    ASSERT_EQ(quarters.Values().Count(), 5u);
    EXPECT_EQ(quarters.Values().Item(0)->value32, 1u) << "a cfvo without gte passes equal values";
    EXPECT_EQ(quarters.Values().Item(1)->value32, 0u);
    EXPECT_EQ(quarters.Values().Item(1)->type, CF::ValueObject::TypePercent);
    // A threshold is kept as an expression even when it is a plain number, so val="25" reads back
    // as the formula text 25.
    EXPECT_EQ(FormulaOf(quarters.Values().Item(1)->formula), u"25");
    EXPECT_EQ(quarters.Values().Item(3)->type, CF::ValueObject::TypeFormula);
    EXPECT_EQ(FormulaOf(quarters.Values().Item(3)->formula), u"$E$1");
    // An unknown cfvo type becomes 0 and the threshold stays in the list. Dropping it would leave
    // four thresholds for a set of five icons.
    EXPECT_EQ(quarters.Values().Item(4)->type, 0);
    EXPECT_EQ(RuleAs<CFR::IconSet>(kinds, at(2)).icons, 4) << "a set without its name is three traffic lights";
    EXPECT_EQ(RuleAs<CFR::IconSet>(kinds, at(2)).Values().Item(1)->type, CF::ValueObject::TypeMaximum);
    // A top10 rule without attributes takes rank 10 and counts from the top.
    EXPECT_EQ(RuleAs<CFR::Top10>(kinds, at(4)).rank, 10);
    EXPECT_EQ(RuleAs<CFR::Top10>(kinds, at(4)).bottom, 0);
    // A negative rank is stored as written; loading does not clamp it.
    EXPECT_EQ(RuleAs<CFR::Top10>(kinds, at(5)).rank, -5);
    EXPECT_EQ(RuleAs<CFR::Top10>(kinds, at(5)).bottom, 1);
    EXPECT_EQ(RuleAs<CFR::Top10>(kinds, at(5)).percent, 1);
    const auto& scale = RuleAs<CFR::ColorScale>(kinds, at(6));
    EXPECT_EQ(scale.Values().Count(), 3u);
    ASSERT_EQ(scale.Colors().size(), 3u);
    // Colour values hold red in the low byte, so F8696B in the file reads back as 6B69F8. The mask
    // leaves out the top byte, which is not part of the colour compared here.
    EXPECT_EQ(scale.Colors()[0].Clr & 0xFFFFFF, 0x6B69F8u);
    // A theme colour stays a reference to the theme; it is not turned into an RGB value on load.
    EXPECT_EQ(scale.Colors()[1].Type, Spreadsheet::Color::ThemeColor);
    const auto& bar = RuleAs<CFR::DataBar>(kinds, at(7));
    EXPECT_EQ(bar.Values().Count(), 2u);
    EXPECT_EQ(bar.color.Clr & 0xFFFFFF, 0xC68E63u);
    const auto& contains = RuleAs<CFR::ContainsText>(kinds, at(8));
    EXPECT_EQ(contains.text, u"ab");
    EXPECT_EQ(contains.op, CFR::ContainsText::Contains);
    EXPECT_EQ(contains.GetFormula(), nullptr) << "the plain form's formula is not read";
    // This rule has no formula element at all and is still made, from its text and operator.
    EXPECT_EQ(RuleAs<CFR::ContainsText>(kinds, at(9)).op, CFR::ContainsText::NotContains);
    EXPECT_EQ(RuleAs<CFR::AboveAverage>(kinds, at(10)).above, 0);
    // A missing aboveAverage attribute means above, so only an explicit 0 turns the rule round.
    EXPECT_EQ(RuleAs<CFR::AboveAverage>(kinds, at(11)).above, 1);
    // The call is the whole check: RuleAs records a failure when the rule is of another kind, and
    // there is no further field to compare.
    RuleAs<CFR::DuplicateValues>(kinds, at(12));
    EXPECT_EQ(FormulaOf(RuleAs<CFR::Formula>(kinds, at(13)).GetFormula()), u"MOD(ROW(),2)=0");
    EXPECT_EQ(FormulaOf(RuleAs<CFR::ContainsBlanks>(kinds, at(14)).GetFormula()), u"LEN(TRIM(D1))=0");
    EXPECT_EQ(FormulaOf(RuleAs<CFR::NotContainsErrors>(kinds, at(15)).GetFormula()), u"NOT(ISERROR(D1))");
    // Every formula is an expression of the sheet.
    for (const auto& expression : book->GetExpressions()) {
        // The book's list may hold other expression types; those are passed over, and those of
        // this type must carry the index of the sheet that owns the rules.
        if (auto* bound = dynamic_cast<const WbLib::CExpression<Spreadsheet::Expression>*>(expression.Get())) {
            EXPECT_EQ(bound->Sheet(), RulesSheet(*book).SheetIndex());
        }
    }
}

// Extension rules carry their format inside the rule, not as an index into the style sheet.
// Covered here are where that format is stored, which rules are skipped, and which of two formulas
// a text rule takes.
TEST_F(XlsxSheetRules, ExtensionRulesTakeTheirInlineFormat)
{
    // Used unchanged by two rules below, so that the sharing of equal formats can be checked.
    const std::string dxf = "<x14:dxf><font><color rgb=\"FF9C0006\"/></font><fill><patternFill>"
                            "<bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></x14:dxf>";
    // The two rules with this format also carry dxfId 5 and 4, neither of which exists in a style
    // sheet of one dxf. The data bar has a format of its own, italic, that must not reach the
    // table.
    auto book = LoadRules(
        "<sheetData/><extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\"" + kX14 +
        "><x14:conditionalFormattings><x14:conditionalFormatting>"
        "<x14:cfRule type=\"cellIs\" priority=\"2\" operator=\"equal\" dxfId=\"5\"><xm:f>3</xm:f>" + dxf +
        "</x14:cfRule>"
        "<x14:cfRule type=\"containsText\" priority=\"1\" operator=\"containsText\" text=\"q\">"
        "<xm:f>NOT(ISERROR(SEARCH(\"q\",B1)))</xm:f><xm:f>\"q\"</xm:f></x14:cfRule>"
        "<x14:cfRule type=\"dataBar\" id=\"{0}\"><x14:dataBar/><x14:dxf><font><i/></font></x14:dxf></x14:cfRule>"
        "<x14:cfRule type=\"expression\" priority=\"3\" dxfId=\"4\"><xm:f>B1&gt;2</xm:f>" + dxf + "</x14:cfRule>"
        "<xm:sqref>B1:B4</xm:sqref></x14:conditionalFormatting>"
        "<x14:conditionalFormatting><x14:cfRule type=\"notContainsBlanks\"><xm:f>1</xm:f></x14:cfRule>"
        "</x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>",
        {{"xl/styles.xml", "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs></styleSheet>"}});
    ASSERT_TRUE(book);
    const CF::Items& items = RulesSheet(*book).GetConditionalFormats();
    ASSERT_EQ(items.Count(), 1u) << "an x14 item without xm:sqref is skipped";
    const CF::Item& item = *items.Item(0);
    // B1:B4 is column 1, rows 0 to 3. In this form the range comes from an xm:sqref element after
    // the rules and not from an attribute.
    EXPECT_EQ(item.Ranges(), std::vector<_st_range>{_st_range({0, 1}, {3, 1})});
    ASSERT_EQ(item.GetRules().Count(), 3u) << "the data bar is skipped, silently";
    // Unlike the plain form's beginsWith, which is noted on the console, the skipped data bar
    // leaves no note.
    EXPECT_EQ(ConsoleOf(*book).find(u"Conditional"), std::u16string::npos);

    // The written priorities are 2, 1 and 3, and the list is held largest first: the expression
    // rule is at 0, cellIs at 1 and containsText at 2.
    const auto& expression = RuleAs<CFR::Formula>(item, 0);
    const auto& cellIs = RuleAs<CFR::CellIs>(item, 1);
    EXPECT_EQ(cellIs.op, CFR::CellIs::Equal);
    EXPECT_EQ(FormulaOf(cellIs.Formula1()), u"3");
    // The inline format is found or added in the book's table: the same
    // format twice is one entry, after the style sheet's own; a rule not
    // made adds none.
    EXPECT_EQ(book->IncrementalStyles().Count(), 2u);
    // The inline format decides the index, not the dxfId of 5 in the file: entry 0 is the style
    // sheet's bold font, so the added one is 1.
    EXPECT_EQ(cellIs.dxf, 1);
    EXPECT_EQ(expression.dxf, 1);
    const Spreadsheet::IncrementalStyle* format = book->IncrementalStyles().Item(cellIs.dxf);
    ASSERT_TRUE(format && format->font && format->fill);
    // 9C0006 in the file, with red moved to the low byte.
    EXPECT_EQ(format->font->clr.Clr & 0xFFFFFF, 0x06009Cu);
    const auto& text = RuleAs<CFR::ContainsText>(item, 2);
    EXPECT_EQ(text.text, u"q");
    EXPECT_EQ(FormulaOf(text.GetFormula()), u"\"q\"") << "the second formula when there is one";
    // With neither an inline format nor a dxfId the rule is kept and carries the no-format mark.
    EXPECT_EQ(text.dxf, 0xFFFF);
}

// Follows a rule from the file through to evaluation: A1 holds 7, which is greater than 5, and A2
// holds 2, which is not.
TEST_F(XlsxSheetRules, LoadedCellRuleColoursMatchingCells)
{
    auto book = LoadRules(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>"
        "<conditionalFormatting sqref=\"A1:A2\"><cfRule type=\"cellIs\" dxfId=\"1\" priority=\"1\" "
        "operator=\"greaterThan\"><formula>5</formula></cfRule></conditionalFormatting>",
        {{"xl/styles.xml", "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<dxfs count=\"2\"><dxf><font><b/></font></dxf><dxf><fill><patternFill>"
                           "<bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf></dxfs></styleSheet>"}});
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = RulesSheet(*book);
    const Spreadsheet::Cell* matching = sheet.FindCell(0, 0);
    ASSERT_NE(matching, nullptr);
    // The cell carries the rule's own index. Entry 0 is the bold font and has no fill in the file,
    // so picking the wrong entry would show in the fill checks that follow.
    EXPECT_EQ(matching->IncrementalStyleIndex(), 1);
    const Spreadsheet::IncrementalStyle* format = book->IncrementalStyles().Item(matching->IncrementalStyleIndex());
    ASSERT_TRUE(format && format->fill);
    EXPECT_EQ(format->fill->Background().Clr & 0xFFFFFF, 0xCEC7FFu);
    // A cell that no rule matches has the same 0xFFFF mark that a rule without a format has.
    EXPECT_EQ(sheet.FindCell(1, 0)->IncrementalStyleIndex(), 0xFFFF);
}

// Colour scales and icon sets colour cells with looks computed per value:
// more distinct colours than the 16-bit partial-format table holds, yet the
// table keeps only the file's formats and every cell shows its mix.
TEST_F(XlsxSheetRules, ComputedLooksStayOutOfTheFormatTable)
{
    // Four scales over 256 rows make 1,024 looks, all different: red follows the row and green
    // follows the scale.
    constexpr int Scales = 4, Rows = 256;
    std::string data = "<sheetData>";
    for (int row = 1; row <= Rows; ++row) {
        data += "<row r=\"" + std::to_string(row) + "\">";
        // One column more than there are scales: A to D take the colour scales and E the icon set.
        // Each row holds its zero-based number, so every column runs from 0 to 255.
        for (int column = 0; column < Scales + 1; ++column)
            data += "<c r=\"" + std::string(1, char('A' + column)) + std::to_string(row) + "\"><v>" +
                    std::to_string(row - 1) + "</v></c>";
        data += "</row>";
    }
    data += "</sheetData>";
    auto hex = [](unsigned rgb) {
        // Room for FF, six hex digits and the terminating null. The mask below keeps the number to
        // six digits, so the text always fits.
        char text[9];
        std::snprintf(text, sizeof text, "FF%06X", rgb & 0xFFFFFFu);
        return std::string(text);
    };
    // Scale k runs red from 0 to 255 with green k: its own 256 colours.
    for (int k = 0; k < Scales; ++k) {
        const std::string column(1, char('A' + k));
        // Both ends of a scale have the same green, so only red moves between them. For k = 2 the
        // ends are FF000200 and FFFF0200, over C1:C256.
        data += "<conditionalFormatting sqref=\"" + column + "1:" + column + std::to_string(Rows) +
                "\"><cfRule type=\"colorScale\" priority=\"" + std::to_string(k + 1) +
                "\"><colorScale><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"" + hex(unsigned(k) << 8) +
                "\"/><color rgb=\"" + hex(0xFF0000u | unsigned(k) << 8) + "\"/></colorScale></cfRule></conditionalFormatting>";
    }
    data += "<conditionalFormatting sqref=\"E1:E256\"><cfRule type=\"iconSet\" priority=\"9\"><iconSet>"
            "<cfvo type=\"percent\" val=\"0\"/><cfvo type=\"percent\" val=\"33\"/><cfvo type=\"percent\" "
            "val=\"67\"/></iconSet></cfRule></conditionalFormatting>";
    auto book = LoadRules(data, {{"xl/styles.xml", "<styleSheet xmlns=\"http://schemas.openxmlformats.org/"
                                                   "spreadsheetml/2006/main\"><dxfs count=\"1\"><dxf><font><b/>"
                                                   "</font></dxf></dxfs></styleSheet>"}});
    ASSERT_TRUE(book);
    // A table of one entry means that nothing was added for the computed looks; they are reached
    // through the cell's Overlay below.
    EXPECT_EQ(book->IncrementalStyles().Count(), 1u) << "computed looks were added to the file's table";
    Spreadsheet::Datasheet& sheet = RulesSheet(*book);
    for (int k = 0; k < Scales; ++k)
        for (int row : {0, 1, 128, 255}) {
            const Spreadsheet::Cell* cell = sheet.FindCell(row, k);
            ASSERT_NE(cell, nullptr);
            // Overlay gives the look worked out for this cell's value, which has no index in the
            // book's table.
            const Spreadsheet::IncrementalStyle* look = cell->Overlay();
            ASSERT_TRUE(look && look->fill) << "scale " << k << " row " << row;
            // Red is the value itself (0..255 over 0..255); colour refs
            // keep red in the low byte.
            EXPECT_EQ(look->fill->Foreground().Clr & 0xFFFFFF, unsigned(row) | unsigned(k) << 8)
                << "scale " << k << " row " << row;
        }
    // One row for each of the three icons, in column 4, which is E.
    for (int row : {0, 128, 255}) {
        const Spreadsheet::IncrementalStyle* look = sheet.FindCell(row, 4)->Overlay();
        ASSERT_NE(look, nullptr) << row;
        // Over 0 to 255 the limits of 33 and 67 percent lie at 84.15 and 170.85, so values 0, 128
        // and 255 take icons 0, 1 and 2. Integer division by 86 gives the same numbers for these
        // rows.
        EXPECT_EQ(look->icon, WbLib::ConditionalFormatting::IconImage(4, row / 86)) << "the default set, row " << row;
    }
}

// The partial-format table holds 65,535 entries. Rules' inline formats
// past it are left out and the open says so; the book is not refused. An
// inline format met again shares its entry.
TEST_F(XlsxSheetRules, PartialFormatsPastTheTableAreLeftOut)
{
    // Indexes run from 0 to 65534, which leaves 0xFFFF free as the mark for no format.
    constexpr unsigned Full = 65535;
    // Makes a style sheet of count identical formats. Each must keep its own entry, since a dxfId
    // is a position in this list; merging equal ones here would leave the table nearly empty and
    // the cases below would not reach its end.
    const auto styles = [](unsigned count) {
        std::string dxfs;
        for (unsigned k = 0; k < count; ++k)
            dxfs += "<dxf><font><b/></font></dxf>";
        return Entries{{"xl/styles.xml", "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                         "main\"><dxfs>" + dxfs + "</dxfs></styleSheet>"}};
    };
    // Leaves out dxfId, so that a rule can get its format only from the inline element.
    const auto inlineRule = [](const char* rgb) {
        return std::string("<x14:cfRule type=\"cellIs\" operator=\"equal\"><xm:f>1</xm:f><x14:dxf><fill>"
                           "<patternFill><bgColor rgb=\"") + rgb + "\"/></patternFill></fill></x14:dxf></x14:cfRule>";
    };
    // Two green rules and then a red one: the second green can share an entry, while red always
    // needs a new one.
    const std::string rules = "<sheetData/><extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\"" + kX14 +
                              "><x14:conditionalFormattings><x14:conditionalFormatting>" + inlineRule("FF00FF00") +
                              inlineRule("FF00FF00") + inlineRule("FFFF0000") +
                              "<xm:sqref>A1</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings>"
                              "</ext></extLst>";
    // With 65,534 formats in the file, green takes the last index, 65534, the second green shares
    // it and red gets none. With 65,535 in the file even the first green finds no room.
    const struct {
        const char* shape;
        unsigned styleSheet;
        std::vector<std::uint16_t> ruleFormats;
    } cases[] = {
        {"room for one inline format", Full - 1, {Full - 1, Full - 1, 0xFFFF}},
        {"no room", Full, {0xFFFF, 0xFFFF, 0xFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // The fixture's messages outlast one load. Without clearing them the second case would
        // also count the message of the first.
        messages->clear();
        auto book = LoadRules(rules, styles(c.styleSheet));
        ASSERT_TRUE(book);
        // Both cases end with a full table: 65,534 + 1 in the first, 65,535 + 0 in the second.
        EXPECT_EQ(book->IncrementalStyles().Count(), Full)
            << (messages->empty() ? std::string() : Xlsm::Xml::Narrow(messages->back()));
        const CF::Items& items = RulesSheet(*book).GetConditionalFormats();
        ASSERT_EQ(items.Count(), 1u);
        std::vector<std::uint16_t> formats;
        for (unsigned k = 0; k < items.Item(0)->GetRules().Count(); ++k)
            formats.push_back(items.Item(0)->GetRules().Item(k)->dxf);
        // Three formats are expected in each case, so this also shows that a rule whose format is
        // left out is itself kept.
        EXPECT_EQ(formats, c.ruleFormats);
        // The open ends with one message listing what it left out.
        ASSERT_EQ(messages->size(), 1u);
        EXPECT_NE(messages->back().find(WbLib::PartialFormatsLeftOut), std::u16string::npos)
            << Xlsm::Xml::Narrow(messages->back());
    }
}

// Covers how each validation type becomes a rule class, what missing attributes default to, and
// which elements are dropped with or without a note.
TEST_F(XlsxSheetRules, ValidationRulesByKind)
{
    auto book = LoadRules(
        "<sheetData/><dataValidations count=\"9\">"
        "<dataValidation type=\"list\" allowBlank=\"1\" showErrorMessage=\"1\" sqref=\"B1:B5 B7\"><formula1>\"a,b,c\"</formula1></dataValidation>"
        "<dataValidation type=\"list\" allowBlank=\"0\" sqref=\"C1\"><formula1>$A$1:$A$5</formula1></dataValidation>"
        "<dataValidation type=\"list\" sqref=\"C2\"><formula1>\"x,12,TRUE\"</formula1></dataValidation>"
        "<dataValidation type=\"whole\" operator=\"between\" showErrorMessage=\"1\" errorTitle=\"Bad\" error=\"1 to 5\" "
        "sqref=\"D1:D10\"><formula1>1</formula1><formula2>5</formula2></dataValidation>"
        "<dataValidation type=\"decimal\" sqref=\"E1\"><formula1>0.5</formula1></dataValidation>"
        "<dataValidation type=\"textLength\" sqref=\"F1\"><formula1>3</formula1></dataValidation>"
        "<dataValidation sqref=\"F2\"/>"
        "<dataValidation type=\"date\" operator=\"lessThan\" promptTitle=\"When\" prompt=\"before\" showInputMessage=\"1\" "
        "sqref=\"G1\"><formula1>45000</formula1><formula2>46000</formula2></dataValidation>"
        "<dataValidation type=\"whole\" operator=\"sideways\" sqref=\"H1\"></dataValidation>"
        "</dataValidations>"
        "<extLst><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\"" + kX14 + "><x14:dataValidations count=\"2\">"
        "<x14:dataValidation type=\"list\" allowBlank=\"1\" showErrorMessage=\"1\"><x14:formula1><xm:f>Sheet2!$A$1:$A$3</xm:f>"
        "</x14:formula1><xm:sqref>E2:E5</xm:sqref></x14:dataValidation>"
        "<x14:dataValidation><xm:sqref>E9</xm:sqref></x14:dataValidation>"
        "</x14:dataValidations></ext></extLst>");
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = RulesSheet(*book);
    const V::Rules& rules = sheet.GetValidationRules();
    // Nine plain and two extension elements are written. textLength, the plain one without a type
    // and the extension one without a type make no rule, which leaves seven plain and one
    // extension rule.
    ASSERT_EQ(rules.Count(), 8u);
    const std::u16string console = ConsoleOf(*book);
    EXPECT_NE(console.find(u"Unsupported type of Validation Rule: 'textLength'"), std::u16string::npos);
    // The extension form's empty type takes the unsupported path; the
    // plain form's is skipped silently.
    EXPECT_NE(console.find(u"Unsupported type of Validation Rule: ''"), std::u16string::npos);
    // The first and the last match being at the same place proves that the note appears exactly
    // once, so only one of the two typeless elements wrote it.
    EXPECT_EQ(console.find(u"Unsupported type of Validation Rule: ''"),
              console.rfind(u"Unsupported type of Validation Rule: ''"));

    // Rules keep the order of the file, and dropped elements leave no gap. The reference cast
    // throws if the rule is of another class.
    const auto& quoted = dynamic_cast<const V::RuleList&>(*rules.Item(0));
    ASSERT_EQ(quoted.Values().Count(), 3u);
    EXPECT_EQ(quoted.Values().Item(0), _st_variant(u"a"));
    EXPECT_EQ(quoted.Values().Item(2), _st_variant(u"c"));
    // A list has either literal values or a source range. The quoted form fills Values and leaves
    // DataRange empty; the rule over C1 below does the reverse.
    EXPECT_TRUE(quoted.DataRange().empty());
    EXPECT_EQ(quoted.Ranges().size(), 2u);
    EXPECT_TRUE(quoted.AllowBlank());
    EXPECT_EQ(quoted.Message().enabled, 1);
    EXPECT_EQ(quoted.Message().text, u"") << "no error attribute: an empty text, not the default";
    EXPECT_EQ(quoted.SheetIndex(), sheet.SheetIndex());
    const auto& source = dynamic_cast<const V::RuleList&>(*rules.Item(1));
    EXPECT_EQ(source.DataRange(), u"$A$1:$A$5");
    EXPECT_EQ(source.Values().Count(), 0u);
    EXPECT_FALSE(source.AllowBlank());
    const auto& typed = dynamic_cast<const V::RuleList&>(*rules.Item(2));
    ASSERT_EQ(typed.Values().Count(), 3u);
    // Quoted items get the type their text reads as: x stays text, 12 becomes a number and TRUE a
    // boolean. A cell holding the number 12 would not equal the text "12".
    EXPECT_EQ(typed.Values().Item(1), _st_variant(12.0));
    EXPECT_EQ(typed.Values().Item(2), _st_variant(true));

    const auto& whole = dynamic_cast<const V::RuleNumber&>(*rules.Item(3));
    EXPECT_EQ(whole.Operator(), 1);
    EXPECT_EQ(FormulaOf(whole.Formula1()), u"1");
    EXPECT_EQ(FormulaOf(whole.Formula2()), u"5");
    EXPECT_EQ(whole.Message().title, u"Bad");
    const auto& decimal = dynamic_cast<const V::RuleNumber&>(*rules.Item(4));
    // Compared with a freshly made rule and not with a number, so the check follows the class if
    // its default changes.
    EXPECT_EQ(decimal.Operator(), V::RuleNumber().Operator()) << "no operator: the one it was made with";
    EXPECT_FALSE(decimal.AllowBlank()) << "no allowBlank: the format's default";
    EXPECT_EQ(FormulaOf(decimal.Formula1()), u"0.5");
    const auto& date = dynamic_cast<const V::RuleDate&>(*rules.Item(5));
    // The file gives lessThan together with two formulas. If the operator were set before the
    // second formula, the rule would end up as between.
    EXPECT_EQ(date.Operator(), 5) << "operator is read after the second formula made it between";
    EXPECT_EQ(date.GetPrompt().enabled, 1);
    EXPECT_EQ(date.GetPrompt().title, u"When");
    EXPECT_EQ(date.GetPrompt().text, u"before");
    const auto& noFormula = dynamic_cast<const V::RuleNumber&>(*rules.Item(6));
    // An element without formulas still makes a rule, with null formulas, so code that uses
    // Formula1 has to allow for that.
    EXPECT_EQ(noFormula.Formula1(), nullptr);
    // An operator name that is not known leaves the default in place, just as a missing one does.
    EXPECT_EQ(noFormula.Operator(), V::RuleNumber().Operator());
    const auto& extension = dynamic_cast<const V::RuleList&>(*rules.Item(7));
    // The source is kept as written, with its sheet name; loading does not turn it into cells.
    EXPECT_EQ(extension.DataRange(), u"Sheet2!$A$1:$A$3");
    EXPECT_EQ(extension.Ranges(), std::vector<_st_range>{_st_range({1, 4}, {4, 4})});
}

// A date among a list's items becomes a serial of the book's date system,
// as the cells it is checked against are.
TEST_F(XlsxSheetRules, ListItemsThatAreDatesCountInTheBooksDateSystem)
{
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904 ? "1904" : "1900");
        const std::string properties = date1904 ? "<workbookPr date1904=\"1\"/>" : "";
        // Goes to LoadEntries directly because LoadRules takes no workbook properties, and the
        // date system is set there.
        auto book = LoadEntries(OneSheetBook("<sheetData/><dataValidations count=\"1\"><dataValidation type=\"list\" "
                                             "sqref=\"A1\"><formula1>\"1/15/2020,7\"</formula1></dataValidation>"
                                             "</dataValidations>",
                                             "", "<sheetData/>", properties));
        ASSERT_TRUE(book);
        // Fatal, because the serials below mean nothing if the book did not take the date system
        // from its properties.
        ASSERT_EQ(book->UsesDate1904(), date1904);
        const V::Rules& rules = RulesSheet(*book).GetValidationRules();
        ASSERT_EQ(rules.Count(), 1u);
        const auto& list = dynamic_cast<const V::RuleList&>(*rules.Item(0));
        ASSERT_EQ(list.Values().Count(), 2u);
        // The same day differs by 1,462 between the two systems: 43845 - 1462 = 42383.
        EXPECT_EQ(list.Values().Item(0).ToDouble(), date1904 ? 42383.0 : 43845.0);
        // The plain number beside the date is the same in both systems.
        EXPECT_EQ(list.Values().Item(1), _st_variant(7.0));
    }
}

TEST_F(XlsxSheetRules, LoadedRulesRefuseEntriesTheyDoNotAllow)
{
    // A1 and A2 are shared strings, referred to by index; they are the source that the list over
    // F1 names.
    auto book = LoadRules("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" t=\"s\">"
                          "<v>2</v></c></row></sheetData><dataValidations count=\"3\"><dataValidation type=\"whole\" "
                          "operator=\"between\" showErrorMessage=\"1\" errorTitle=\"Bad\" error=\"1 to 5\" sqref=\"D1:D10\">"
                          "<formula1>1</formula1><formula2>5</formula2></dataValidation>"
                          "<dataValidation type=\"list\" showErrorMessage=\"1\" error=\"pick\" sqref=\"F1\">"
                          "<formula1>$A$1:$A$2</formula1></dataValidation>"
                          "<dataValidation type=\"list\" showErrorMessage=\"1\" error=\"a or b\" sqref=\"G1\">"
                          "<formula1>\"a,b\"</formula1></dataValidation></dataValidations>");
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = RulesSheet(*book);
    // Row 2, column 3 is D3, inside the range D1:D10 of the whole-number rule.
    const _st_address cell(sheet.SheetIndex(), _st_point(2, 3));
    WbLib::Validation::IRuleCheck* check = WbLib::Validation::RuleAt(sheet, cell);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Check(cell, _st_variant(3.0)), WbLib::Validation::Accept);
    // An accepted entry shows nothing, so the single message after the rejection below can only
    // come from that rejection.
    EXPECT_TRUE(messages->empty());
    // 7 is above the upper bound of 5. Rejecting also shows the rule's own error text.
    EXPECT_EQ(check->Check(cell, _st_variant(7.0)), WbLib::Validation::Reject);
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_EQ(messages->back(), u"1 to 5");
    // E3 is covered by no rule, and RuleAt answers null, so callers must check before using the
    // result.
    EXPECT_EQ(WbLib::Validation::RuleAt(sheet, _st_address(sheet.SheetIndex(), _st_point(2, 4))), nullptr);

    // Lists: the cells the source names, and the literal values.
    const _st_address source(sheet.SheetIndex(), _st_point(0, 5));
    // "two" is accepted because it is the text of A2: the check compares against the cells' values
    // and not against the source's text.
    EXPECT_EQ(WbLib::Validation::RuleAt(sheet, source)->Check(source, _st_variant(u"two")), WbLib::Validation::Accept);
    EXPECT_EQ(WbLib::Validation::RuleAt(sheet, source)->Check(source, _st_variant(u"three")), WbLib::Validation::Reject);
    const _st_address literal(sheet.SheetIndex(), _st_point(0, 6));
    EXPECT_EQ(WbLib::Validation::RuleAt(sheet, literal)->Check(literal, _st_variant(u"b")), WbLib::Validation::Accept);
    EXPECT_EQ(WbLib::Validation::RuleAt(sheet, literal)->Check(literal, _st_variant(u"c")), WbLib::Validation::Reject);
    // One message for each of the three rejections, in order, and none for the accepted entries.
    EXPECT_EQ(*messages, (std::vector<std::u16string>{u"1 to 5", u"pick", u"a or b"}));
}

TEST_F(XlsxSheetRules, HostileListsAndCountsLoadWithoutHarm)
{
    // Makes 20,000 separate one-cell references, from A1 to A20000, parted by spaces.
    std::string many;
    for (int i = 1; i <= 20000; ++i)
        many += (i > 1 ? " " : "") + std::string("A") + std::to_string(i);
    // The quotes belong to the formula text; they are what makes it a literal list instead of a
    // reference.
    std::string pieces = "\"";
    for (int i = 0; i < 20000; ++i)
        pieces += (i ? "," : "") + std::to_string(i);
    pieces += "\"";
    // Malformed numbers, formulas and names stand next to the long lists. None of them may make
    // the load fail, and the counts below show what is kept.
    auto book = LoadRules(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
        "<dataValidations><dataValidation type=\"list\" sqref=\"" + many + "\"><formula1>" + pieces +
        "</formula1></dataValidation><dataValidation type=\"list\" sqref=\"B1\"><formula1>\"</formula1></dataValidation>"
        "<dataValidation type=\"whole\" sqref=\"nonsense XFE1 0:0\"><formula1>1+</formula1></dataValidation>"
        "</dataValidations>"
        "<conditionalFormatting sqref=\"" + many + "\"><cfRule type=\"top10\" rank=\"-5\" priority=\"-1\" dxfId=\"-1\"/>"
        "<cfRule type=\"cellIs\" operator=\"equal\" priority=\"99999999999\"><formula>(</formula></cfRule>"
        "<cfRule type=\"iconSet\"><iconSet iconSet=\"99\"/></cfRule></conditionalFormatting>"
        "<conditionalFormatting sqref=\"A:A\"><cfRule type=\"duplicateValues\" dxfId=\"65534\"/></conditionalFormatting>");
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = RulesSheet(*book);
    ASSERT_EQ(sheet.GetValidationRules().Count(), 3u);
    // Neighbouring cells are not joined into one range; each reference stays a range of its own.
    EXPECT_EQ(sheet.GetValidationRules().Item(0)->Ranges().size(), 20000u);
    EXPECT_EQ(dynamic_cast<const V::RuleList&>(*sheet.GetValidationRules().Item(0)).Values().Count(), 20000u);
    // A lone quote is a literal list without items, so the rule is kept with no values.
    EXPECT_EQ(dynamic_cast<const V::RuleList&>(*sheet.GetValidationRules().Item(1)).Values().Count(), 0u);
    // None of the three words is a reference on the grid: XFE is one column past XFD, the last
    // one. The rule is kept all the same, with nothing to apply to.
    EXPECT_TRUE(sheet.GetValidationRules().Item(2)->Ranges().empty());
    ASSERT_EQ(sheet.GetConditionalFormats().Count(), 2u);
    EXPECT_EQ(sheet.GetConditionalFormats().Item(0)->Ranges().size(), 20000u);
    // A negative rank, an oversized priority, a formula that cannot be parsed and an unknown icon
    // set name each leave their rule in place.
    EXPECT_EQ(sheet.GetConditionalFormats().Item(0)->GetRules().Count(), 3u);
    // The engine took every rule without harm; the cell keeps its value.
    EXPECT_EQ(sheet.FindCell(0, 0)->Value(), _st_variant(1.0));
}

} // namespace XlsxTest
