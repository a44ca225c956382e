/*
 * Checks that a sheet's tables, validation rules and conditional formats are read into the right
 * model objects and written back as the same XML. The tests splice XML into Sheet1 of the demo
 * book, load it, cast the rules to their concrete types to inspect them, and then compare the
 * saved text or a reloaded copy. One long fixture string is both the input and the expected output
 * of the save-and-load test, and it also feeds the data file, mutation and built-in style tests.
 * The last tests apply formats, remove rules and insert rows before saving, so that the stored
 * form must follow such edits.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "workbook/BookImpl.h"
#include "workbook/ConditionalFormatEval.h"

#include "model/Cell.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Rows.h"
#include "model/Factory.h"
#include "model/IncrementalStyle.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/ValidationRules.h"


namespace XmlBookTest {

using Spreadsheet::Book;
using Spreadsheet::SharedPtr;
namespace CF = Spreadsheet::ConditionalFormatting;
namespace CFR = Spreadsheet::ConditionalFormatting::Rules;
namespace Tables = Spreadsheet::Tables;
namespace Validation = Spreadsheet::Validation;

class XmlBookSheetRules : public CXmlBookFixture {
protected:
    static Spreadsheet::Datasheet& SheetOf(Book& book, uint16_t index = 1)
    {
        // The index must name a data sheet: for another kind of sheet the cast gives null, which
        // must not be dereferenced.
        return *dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(index));
    }
    static std::u16string Text(const Spreadsheet::Expression* expression)
    {
        // A missing formula turns into visible text, so a failed comparison shows it instead of
        // dereferencing null.
        return expression ? expression->FormulaText() : u"<null>";
    }
    // Every table, rule and conditional format in one saved book.
    static const char* const Fixture;
};

// The text has to stand exactly as the writer produces it, because a test compares it with the
// saved sheet byte for byte. Defaults are therefore spelled out, attributes keep the writer's
// order, and the conditional rules run down from priority 13 to 1. Other tests rely on its
// contents too: the 13 conditional rules, the 3 validation rules, the style name Banded and the
// first column's filter values, where 100 is marked as text.
const char* const XmlBookSheetRules::Fixture =
    "<Tables><Table displayName=\"Sales\" id=\"3\" headerRowCount=\"1\" name=\"Sales\" range=\"A1:C9\" "
    "totalsRowCount=\"1\"><Columns>"
    "<Column id=\"1\" name=\"Region\" cellStyle=\"\" columnFormula=\"\" totalRowFunction=\"\" totalRowLabel=\"Total\">"
    "<Filter buttonVisible=\"1\"><Values><V t=\"s\">100</V><V>North</V><V>true</V><V>2.5</V></Values></Filter>"
    "<StyleSet data=\"1\" header=\"2\" totalRow=\"65535\" /></Column>"
    "<Column id=\"2\" name=\"Amount\" cellStyle=\"Currency\" columnFormula=\"=B2*2\" totalRowFunction=\"sum\" "
    "totalRowLabel=\"\"><Filter buttonVisible=\"0\" /><StyleSet data=\"65535\" header=\"65535\" totalRow=\"0\" />"
    "</Column></Columns>"
    "<Style name=\"Banded\" showFirstColumn=\"0\" showLastColumn=\"1\" showRowStripes=\"1\" "
    "showColumnStripes=\"0\"><Items><Item type=\"1\"><DXF><Fill s=\"1\" /><Font b=\"1\"><clr Type=\"3\" Val=\"4\" Tint=\"-0.25\" />"
    "</Font></DXF></Item><Item type=\"2\"><DXF /></Item></Items></Style>"
    "<StyleSet data=\"0\" header=\"1\" totalRow=\"2\" /></Table></Tables>"
    "<Rules>"
    "<List ref=\"A2:A9\" allowBlank=\"1\" dataRange=\"&quot;a,b,c&quot;\"><Message enabled=\"1\" title=\"Oops\" "
    "text=\"Pick one\" /><Prompt enabled=\"1\" title=\"Region\" text=\"From the list\" /></List>"
    "<Date ref=\"B2:B9 D1\" allowBlank=\"0\" operator=\"1\" formula1=\"DATE(2020,1,1)\" formula2=\"TODAY()\">"
    "<Message enabled=\"0\" title=\"\" text=\"The value you entered is not valid\" /></Date>"
    "<Number ref=\"C2\" allowBlank=\"1\" operator=\"7\" formula1=\"0\">"
    "<Message enabled=\"0\" title=\"\" text=\"The value you entered is not valid\" /></Number>"
    "</Rules>"
    "<ConditionalFormatting><Item ref=\"A1:C9 E1\">"
    "<AboveAverage dxf=\"0\" priority=\"13\" stopIfTrue=\"0\" above=\"0\" />"
    "<CellIs dxf=\"1\" priority=\"12\" stopIfTrue=\"1\" operator=\"1\" formula1=\"1\" formula2=\"$E$1\" />"
    "<ColorScale priority=\"11\" stopIfTrue=\"0\"><Values><ValueObject gte=\"1\" type=\"4\" />"
    "<ValueObject gte=\"0\" type=\"6\" val=\"50\" /><ValueObject formula=\"$E$2\" gte=\"1\" type=\"5\" /></Values>"
    "<Colors><Color Type=\"1\" Clr=\"255\" /><Color /><Color Type=\"1\" Clr=\"65280\" /></Colors></ColorScale>"
    "<DataBar priority=\"10\" stopIfTrue=\"0\"><Values><ValueObject gte=\"1\" type=\"4\" />"
    "<ValueObject gte=\"1\" type=\"2\" val=\"90\" /></Values><Color Type=\"1\" Clr=\"16711680\" /></DataBar>"
    "<DuplicateValues dxf=\"2\" priority=\"9\" stopIfTrue=\"0\" />"
    "<IconSet dxf=\"3\" priority=\"8\" stopIfTrue=\"1\" icons=\"17\"><Values><ValueObject gte=\"1\" type=\"2\" val=\"0\" />"
    "<ValueObject gte=\"1\" type=\"2\" val=\"33\" /><ValueObject gte=\"0\" type=\"2\" val=\"67\" /></Values></IconSet>"
    "<ContainsBlanks dxf=\"4\" priority=\"7\" stopIfTrue=\"0\" formula=\"LEN(TRIM(A1))=0\" />"
    "<ContainsErrors priority=\"6\" stopIfTrue=\"0\" formula=\"ISERROR(A1)\" />"
    "<ContainsText priority=\"5\" stopIfTrue=\"0\" operator=\"3\" text=\"N\" formula=\"LEFT(A1,1)=&quot;N&quot;\" />"
    "<Formula priority=\"4\" stopIfTrue=\"0\" formula=\"MOD(ROW(),2)=0\" />"
    "<NoBlanks priority=\"3\" stopIfTrue=\"0\" formula=\"LEN(TRIM(A1))&gt;0\" />"
    "<NoErrors priority=\"2\" stopIfTrue=\"0\" formula=\"NOT(ISERROR(A1))\" />"
    "<Top10 priority=\"1\" stopIfTrue=\"0\" bottom=\"1\" percent=\"1\" rank=\"5\" />"
    "</Item></ConditionalFormatting>";

// ---- Conditional formats.

TEST_F(XmlBookSheetRules, RulesStandInDescendingPriorityAndKeepTheirCommonAttributes)
{
    // The priorities stand as 1, 3, 2 in the XML and must come out as 3, 2, 1. The Unknown element
    // has the highest number, so it would be first in the list if it made a rule.
    auto book = LoadText(DemoWithSheet1(
        "<ConditionalFormatting><Item ref=\"B2:D4 F1\">"
        "<Formula priority=\"1\" stopIfTrue=\"0\" formula=\"A1\" />"
        "<IconSet dxf=\"70000\" priority=\"3\" stopIfTrue=\"1\" icons=\"4\" />"
        "<NoBlanks priority=\"2\" stopIfTrue=\"0\" /><Unknown priority=\"9\" /></Item>"
        "<Item ref=\"A1\" /><Other /></ConditionalFormatting>"));
    CF::Items& items = SheetOf(*book).GetConditionalFormats();
    ASSERT_EQ(items.Count(), 2u);
    const CF::Item& item = *items.Item(0);
    // Ranges hold zero-based row and column pairs: B2:D4 runs from {1, 1} to {3, 3}, and F1 is {0,
    // 5}.
    EXPECT_EQ(item.Ranges(), (std::vector<_st_range>{_st_range({1, 1}, {3, 3}), _st_range({0, 5}, {0, 5})}));
    const CFR::Rules& rules = item.GetRules();
    ASSERT_EQ(rules.Count(), 3u);
    std::vector<int32_t> priorities;
    for (const auto& rule : rules)
        priorities.push_back(rule->priority);
    EXPECT_EQ(priorities, (std::vector<int32_t>{3, 2, 1}));
    const auto* icons = dynamic_cast<const CFR::IconSet*>(rules.Item(0).Get());
    ASSERT_NE(icons, nullptr);
    // The index 70000 does not fit into 16 bits and becomes 70000 - 65536 = 4464, which is also
    // what the save below writes.
    EXPECT_EQ(icons->dxf, 4464) << "the 16-bit index wraps";
    EXPECT_EQ(icons->stopIfTrue, 1);
    EXPECT_EQ(icons->icons, 4);
    // The element is called NoBlanks while the class is NotContainsBlanks, so the name in the XML
    // cannot be derived from the type.
    EXPECT_NE(dynamic_cast<const CFR::NotContainsBlanks*>(rules.Item(1).Get()), nullptr);

    // The second item has a range but no rules. It counts as an item in the loaded model, but the
    // save drops it.
    const std::string saved = ElementText(SavedText(*book), "ConditionalFormatting");
    EXPECT_EQ(saved, "<ConditionalFormatting><Item ref=\"B2:D4 F1\">"
                     "<IconSet dxf=\"4464\" priority=\"3\" stopIfTrue=\"1\" icons=\"4\" />"
                     "<NoBlanks priority=\"2\" stopIfTrue=\"0\" />"
                     "<Formula priority=\"1\" stopIfTrue=\"0\" formula=\"A1\" /></Item></ConditionalFormatting>")
        << "the item without rules is left out";
}

TEST_F(XmlBookSheetRules, FormulasAreTextBoundToTheSheetAndUnsetOnesStayNull)
{
    // Only formula1 is given, and it refers to another sheet, so its text must keep the sheet
    // name.
    auto book = LoadText(DemoWithSheet1("<ConditionalFormatting><Item ref=\"A1\">"
                                    "<CellIs priority=\"1\" stopIfTrue=\"0\" operator=\"5\" formula1=\"Data!A1+1\" />"
                                    "</Item></ConditionalFormatting>"));
    const auto* rule = dynamic_cast<const CFR::CellIs*>(SheetOf(*book).GetConditionalFormats().Item(0)->GetRules().Item(0).Get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->op, 5);
    EXPECT_EQ(Text(rule->Formula1()), u"Data!A1+1");
    // A formula that is not in the XML is null and not an empty expression, which is why the save
    // below writes no formula2 attribute.
    EXPECT_EQ(rule->Formula2(), nullptr);
    EXPECT_EQ(ElementText(SavedText(*book), "CellIs"), "<CellIs priority=\"1\" stopIfTrue=\"0\" operator=\"5\" formula1=\"Data!A1+1\" />");
}

TEST_F(XmlBookSheetRules, ThresholdsKeepValuesAndColourScalesKeepEveryColourInPlace)
{
    // The first threshold gives just a value, so its type and its gte flag have to come from the
    // defaults. There are also three colours for two thresholds, and both counts must be kept as
    // they are.
    auto book = LoadText(DemoWithSheet1(
        "<ConditionalFormatting><Item ref=\"A1:A9\"><ColorScale priority=\"1\" stopIfTrue=\"0\">"
        "<Values><ValueObject val=\"12.5\" /><ValueObject gte=\"0\" type=\"2\" val=\"50\" /></Values>"
        "<Colors><Color Type=\"1\" Clr=\"255\" /><Color /><Color Type=\"1\" Clr=\"65280\" /></Colors></ColorScale>"
        "</Item></ConditionalFormatting>"));
    const auto* scale = dynamic_cast<const CFR::ColorScale*>(SheetOf(*book).GetConditionalFormats().Item(0)->GetRules().Item(0).Get());
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->Values().Count(), 2u);
    const CF::ValueObject& first = *scale->Values().Item(0);
    EXPECT_EQ(first.type, 0);
    EXPECT_NE(first.value32, 0u) << "gte defaults to true";
    EXPECT_EQ(first.value, _st_variant(12.5));
    // A gte of 0 is stored as value32 being zero; for the first threshold, without the attribute,
    // it is non-zero.
    EXPECT_EQ(scale->Values().Item(1)->value32, 0u);
    ASSERT_EQ(scale->Colors().size(), 3u);
    // The empty Color in the middle keeps its place as a default colour. If it were skipped, the
    // third colour would move up to the second position.
    EXPECT_EQ(scale->Colors()[1], Spreadsheet::Color());

    auto copy = LoadText(SavedText(*book));
    const auto* again = dynamic_cast<const CFR::ColorScale*>(SheetOf(*copy).GetConditionalFormats().Item(0)->GetRules().Item(0).Get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Values().Item(0)->value, _st_variant(12.5));
    // The number 50 must come back as a number and compare equal to 50.0.
    EXPECT_EQ(again->Values().Item(1)->value, _st_variant(50.0));
    EXPECT_EQ(again->Colors(), scale->Colors());
}

// ---- Validation rules.

TEST_F(XmlBookSheetRules, ValidationRulesReadTheirKindsAlertsAndLiteralLists)
{
    // The XML mixes a quoted list, a number rule without a second formula, a list without a
    // source, and a Text element that is no known kind of rule.
    auto book = LoadText(DemoWithSheet1("<Rules><List ref=\"A1:A3\" dataRange=\"&quot;a,b,c&quot;\" />"
                                    "<Number ref=\"B1\" allowBlank=\"0\" operator=\"1\" formula1=\"5\" />"
                                    "<List ref=\"C1\" /><Text ref=\"D1\" /></Rules>"));
    Validation::Rules& rules = SheetOf(*book).GetValidationRules();
    ASSERT_EQ(rules.Count(), 3u) << "a child of another name makes no rule";
    const auto* list = dynamic_cast<const Validation::RuleList*>(rules.Item(0).Get());
    ASSERT_NE(list, nullptr);
    // The quoted text between the commas becomes three separate values, which the save below joins
    // again into one quoted dataRange.
    ASSERT_EQ(list->Values().Count(), 3u);
    EXPECT_EQ(list->Values().Item(0), _st_variant(u"a"));
    EXPECT_EQ(list->Values().Item(2), _st_variant(u"c"));
    EXPECT_EQ(list->Message().text, u"The value you entered is not valid");
    // The address {2, 0} is A3, the last cell of A1:A3. Comparing pointers shows that Find returns
    // the rule itself and not merely an equal one.
    EXPECT_EQ(rules.Find(_st_address(SheetOf(*book).SheetIndex(), {2, 0})), list);
    const auto* number = dynamic_cast<const Validation::RuleNumber*>(rules.Item(1).Get());
    ASSERT_NE(number, nullptr);
    EXPECT_FALSE(number->AllowBlank());
    EXPECT_EQ(Text(number->Formula1()), u"5");
    // The missing second formula stays null, and the saved Number element accordingly has no
    // formula2.
    EXPECT_EQ(number->Formula2(), nullptr);

    // The save spells out what the XML left to the defaults: allowBlank and a disabled message
    // with its standard text. The list without a source gets no dataRange attribute.
    EXPECT_EQ(ElementText(SavedText(*book), "Rules"),
              "<Rules><List ref=\"A1:A3\" allowBlank=\"1\" dataRange=\"&quot;a,b,c&quot;\">"
              "<Message enabled=\"0\" title=\"\" text=\"The value you entered is not valid\" /></List>"
              "<Number ref=\"B1\" allowBlank=\"0\" operator=\"1\" formula1=\"5\">"
              "<Message enabled=\"0\" title=\"\" text=\"The value you entered is not valid\" /></Number>"
              "<List ref=\"C1\" allowBlank=\"1\">"
              "<Message enabled=\"0\" title=\"\" text=\"The value you entered is not valid\" /></List></Rules>");
}

TEST_F(XmlBookSheetRules, LiteralListItemsAreTypedTextSplitAtCommasAndQuotes)
{
    struct Case {
        const char* dataRange;
        std::vector<_st_variant> values;
    };
    // Items take their type from their text: 1 becomes a number, TRUE a boolean and "x y" stays
    // text. A missing closing quote is accepted, a lone quote gives no items, and two quotes in a
    // row give one item that is a quote character.
    const Case cases[] = {
        {"&quot;1,TRUE,x y&quot;", {_st_variant(1.0), _st_variant(true), _st_variant(u"x y")}},
        {"&quot;a,b", {_st_variant(u"a"), _st_variant(u"b")}},
        {"&quot;", {}},
        {"&quot;&quot;", {_st_variant(u"\"")}},
    };
    for (const Case& c : cases) {
        auto book = LoadText(DemoWithSheet1(std::string("<Rules><List ref=\"A1\" dataRange=\"") + c.dataRange + "\" /></Rules>"));
        const auto* list = dynamic_cast<const Validation::RuleList*>(SheetOf(*book).GetValidationRules().Item(0).Get());
        ASSERT_NE(list, nullptr);
        std::vector<_st_variant> values;
        // The values are reached by index, so they are copied into a vector that can be compared
        // as a whole.
        for (unsigned i = 0; i < list->Values().Count(); ++i)
            values.push_back(list->Values().Item(i));
        EXPECT_EQ(values, c.values) << c.dataRange;
        // A literal list lives in the values alone; the data range is for lists whose source is
        // not quoted.
        EXPECT_TRUE(list->DataRange().empty());
    }
}

// ---- Tables.

TEST_F(XmlBookSheetRules, TablesKeepTheirDefaultsAndEveryTableElement)
{
    // The first table names little more than its range, to bring out the defaults, and holds an
    // unknown child that must be ignored. The second has the same name, so tables cannot be keyed
    // by name on loading.
    auto book = LoadText(DemoWithSheet1("<Tables><Table name=\"T\" range=\"A1:B2\"><Unknown /></Table>"
                                    "<Table name=\"T\" headerRowCount=\"0\" totalsRowCount=\"1\"><Columns>"
                                    "<Column name=\"C\"><Filter><Values><V></V><V>x</V></Values></Filter></Column>"
                                    "<Column name=\"D\" /></Columns></Table></Tables>"));
    Tables::TableObjects& tables = SheetOf(*book).GetTables();
    ASSERT_EQ(tables.Count(), 2u) << "the same name twice makes two tables";
    const Tables::Table& first = *tables.Item(0);
    EXPECT_EQ(first.headerRowCount, 1);
    // A loaded table must point back to its sheet, and further below a column must point back to
    // its table.
    EXPECT_EQ(first.Owner(), &SheetOf(*book));
    const Tables::Table& second = *tables.Item(1);
    EXPECT_EQ(second.headerRowCount, 0);
    EXPECT_EQ(second.totalsRowCount, 1);
    ASSERT_EQ(second.GetColumns().Count(), 2u);
    EXPECT_EQ(second.GetColumns().Item(0)->GetTable(), &second);
    const auto& values = second.GetColumns().Item(0)->GetFilter().Values();
    // The filter values are optional: a Values element gives a list, while a column without a
    // Filter, such as the second one here, has no list at all.
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, std::vector<_st_variant>{_st_variant(u"x")}) << "an empty V adds nothing";
    EXPECT_FALSE(second.GetColumns().Item(1)->GetFilter().Values().has_value());

    const std::string saved = SavedText(*book);
    // This pins the defaults as text: id and the three style indexes are 65535, there is one
    // header row, and the first and last column are shown but no stripes. The unknown child is
    // gone.
    EXPECT_EQ(ElementText(saved, "Table"),
              "<Table displayName=\"\" id=\"65535\" headerRowCount=\"1\" name=\"T\" range=\"A1:B2\" totalsRowCount=\"0\">"
              "<Style name=\"\" showFirstColumn=\"1\" showLastColumn=\"1\" showRowStripes=\"0\" showColumnStripes=\"0\" />"
              "<StyleSet data=\"65535\" header=\"65535\" totalRow=\"65535\" /></Table>");
    // A column without an id is written with -1, and one without a Filter element still gets a
    // filter with its button visible.
    EXPECT_NE(saved.find("<Column id=\"-1\" name=\"D\" cellStyle=\"\" columnFormula=\"\" totalRowFunction=\"\" "
                         "totalRowLabel=\"\"><Filter buttonVisible=\"1\" />"),
              std::string::npos)
        << saved;
    auto copy = LoadText(saved);
    const Tables::StyleSet& set = SheetOf(*copy).GetTables().Item(0)->GetStyleSet();
    // The 65535 written for an index that was not given must read back as 0xFFFF, so the defaults
    // settle in one save.
    EXPECT_EQ(std::vector<uint16_t>({set.data, set.header, set.totalRow}), std::vector<uint16_t>(3, 0xFFFF));
}

TEST_F(XmlBookSheetRules, FilterValuesKeepTheirKindAndStyleElementsTheirKinds)
{
    auto book = LoadText(DemoWithSheet1(Fixture));
    const Tables::Table& table = *SheetOf(*book).GetTables().Item(0);
    // The mark t="s" keeps 100 as text, while unmarked values are typed by their content: true
    // becomes a boolean and 2.5 a number.
    EXPECT_EQ(*table.GetColumns().Item(0)->GetFilter().Values(),
              (std::vector<_st_variant>{_st_variant(u"100"), _st_variant(u"North"), _st_variant(true), _st_variant(2.5)}));
    EXPECT_TRUE(table.GetStyle().Element(1));
    // The second style element has an empty DXF and still counts as present, unlike type 3, which
    // the fixture does not list.
    EXPECT_TRUE(table.GetStyle().Element(2));
    EXPECT_FALSE(table.GetStyle().Element(3));
    auto copy = LoadText(SavedText(*book));
    const Tables::Table& again = *SheetOf(*copy).GetTables().Item(0);
    // If the save dropped the text mark, 100 would come back as a number and this comparison would
    // fail.
    EXPECT_EQ(*again.GetColumns().Item(0)->GetFilter().Values(), *table.GetColumns().Item(0)->GetFilter().Values());
    EXPECT_EQ(again.GetStyle().Elements().size(), 2u);
}

// ---- The whole fixture.

TEST_F(XmlBookSheetRules, FixtureRoundTripsEqualWithIdenticalBytes)
{
    auto book = LoadText(DemoWithSheet1(Fixture));
    // These counts make sure that the whole fixture was read. Without them, two books that both
    // lack a rule would still compare as equal.
    ASSERT_EQ(SheetOf(*book).GetConditionalFormats().Item(0)->GetRules().Count(), 13u);
    ASSERT_EQ(SheetOf(*book).GetValidationRules().Count(), 3u);
    const std::string first = SavedText(*book);
    auto copy = LoadText(first);
    EXPECT_EQ(BookDifferences(*book, *copy), std::vector<std::string>{});
    // Equal models and equal bytes are checked separately, since two models may match while the
    // writer gives a different order or spelling.
    const std::string second = SavedText(*copy);
    EXPECT_EQ(first, second);
    // The fixture is written as it was read, in the sheet element's order.
    const std::string sheet = first.substr(first.find("<Tables>"));
    // The part from the first Tables tag to the end of the sheet element must be the fixture
    // itself, so adding an attribute to the writer means adding it to the fixture as well.
    EXPECT_EQ(sheet.substr(0, sheet.find("</Datasheet>")), Fixture);
    // Neither of the loads may have reported a message.
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlBookSheetRules, DataFilesCarryTheseElementsOnlyForAddedSheets)
{
    // Sheet1 holds tables, rules and formats from the loaded book, whereas the sheet created below
    // is new to it.
    auto book = LoadText(DemoWithSheet1(Fixture));
    auto added = SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 3));
    added->SetName(u"Sheet3");
    book->GetSheets().Add(added.Get());
    auto rule = SharedPtr<Validation::Rule>::Adopt(app->GetFactory().CreateValidationRule(Validation::Rule::KindList));
    // The source is a reference without quotes, so it is kept and written as a range and is not
    // split into values.
    dynamic_cast<Validation::RuleList&>(*rule).SetDataRange(u"=Data!A1:A4");
    added->GetValidationRules().Add(rule);
    // Sheet1 is marked as modified, and even so its tables and conditional formats must not show
    // up in the data file.
    SheetOf(*book).MarkModified(true);
    const std::string data = SavedText(*book, true);
    EXPECT_EQ(data.find("<Tables"), std::string::npos) << data;
    EXPECT_EQ(data.find("<ConditionalFormatting"), std::string::npos) << data;
    // The rule found is the one of the added sheet: it was given no range, so its ref is empty,
    // and its source is the reference set above.
    EXPECT_EQ(ElementText(data, "Rules"), "<Rules><List ref=\"\" allowBlank=\"1\" dataRange=\"=Data!A1:A4\">"
                                      "<Message enabled=\"0\" title=\"\" text=\"The value you entered is not valid\" />"
                                      "</List></Rules>");
}

TEST_F(XmlBookSheetRules, MutatedFixturesLoadOrFailCleanly)
{
    auto book = LoadText(DemoWithSheet1(Fixture));
    LoadMutatedCopies(SavedText(*book), 34, 120);
}

// A built-in style name brings its own elements on load; what a save writes
// then reads back to the same text.
TEST_F(XmlBookSheetRules, BuiltInTableStyleSettlesAfterTheFirstSave)
{
    std::string fixture = Fixture;
    // The 8 is the length of the word Banded with its two quotes, so the quoted name is replaced
    // as a whole.
    fixture.replace(fixture.find("\"Banded\""), 8, "\"TableStyleMedium2\"");
    auto book = LoadText(DemoWithSheet1(fixture.c_str()));
    // The fixture lists two style elements, but with the built-in name the loaded style has seven.
    EXPECT_EQ(SheetOf(*book).GetTables().Item(0)->GetStyle().Elements().size(), 7u);
    const std::string first = SavedText(*book);
    auto copy = LoadText(first);
    const std::string second = SavedText(*copy);
    auto third = LoadText(second);
    // The first save is not compared with the second, because text may still change in that step.
    // From the second save on it must be stable.
    EXPECT_EQ(SavedText(*third), second);
}

} // namespace XmlBookTest

namespace XmlBookTest {

// The icons an icon set shows are worked out at open; they are no partial
// formats of the file, so saving does not write them and open-save cycles
// do not grow the table.
TEST_F(XmlBookSheetRules, IconSetOverlaysAreNotSavedAsPartialFormats)
{
    // Three cells with values and three thresholds give the icon set something to work out while
    // the book opens.
    const std::string sheet =
        "<Cells><c c=\"0\" r=\"0\" v=\"1\" /><c c=\"0\" r=\"1\" v=\"50\" /><c c=\"0\" r=\"2\" v=\"90\" /></Cells>"
        "<ConditionalFormatting><Item ref=\"A1:A3\"><IconSet priority=\"1\" stopIfTrue=\"0\" icons=\"4\"><Values>"
        "<ValueObject gte=\"1\" type=\"2\" val=\"0\" /><ValueObject gte=\"1\" type=\"2\" val=\"33\" />"
        "<ValueObject gte=\"1\" type=\"2\" val=\"67\" /></Values></IconSet></Item></ConditionalFormatting>";
    auto book = LoadText(DemoWithSheet1(sheet));
    const std::string first = SavedText(*book);
    // Two saves of the same book must agree, so saving must not add anything to the book it
    // writes.
    EXPECT_EQ(first, SavedText(*book));
    std::string text = first;
    // Three cycles let even one extra entry per load add up to a visible difference.
    for (int cycle = 0; cycle < 3; ++cycle)
        text = SavedText(*LoadText(text));
    // The table of partial formats is compared before the whole text, so a failure there prints
    // the short element that grew.
    EXPECT_EQ(ElementText(text, "DXFs"), ElementText(first, "DXFs"));
    EXPECT_EQ(text, first);
}

// "D5>0" on C5:C6 names the cell to the right of each cell, as the first
// cell of the range reads it; it keeps doing so after rows are inserted
// above the item and after the book is saved and read back.
TEST_F(XmlBookSheetRules, RelativeRuleReadsItsNeighboursAfterAnInsertAndAReload)
{
    // The neighbours D5 and D6 are 1 and -1; every other cell of columns D
    // to F is positive, so reading any other cell marks C6.
    std::string cells = "<Cells>";
    // The one negative value goes to row 5, column 3, which is D6, the right-hand neighbour of C6.
    for (int row = 0; row < 20; ++row)
        for (int column = 3; column <= 5; ++column)
            cells += "<c c=\"" + std::to_string(column) + "\" r=\"" + std::to_string(row) + "\" v=\"" +
                     (row == 5 && column == 3 ? "-1" : "1") + "\" />";
    cells += "</Cells>";
    // The formula is written as the first cell C5 sees it, so for C6 it has to be read as D6>0.
    auto book = LoadText(DemoWithSheet1(cells + "<ConditionalFormatting><Item ref=\"C5:C6\"><Formula dxf=\"1\" "
                                                "priority=\"1\" stopIfTrue=\"0\" formula=\"D5&gt;0\" />"
                                                "</Item></ConditionalFormatting>"));
    Spreadsheet::Datasheet& sheet = SheetOf(*book);
    CF::Item& item = *sheet.GetConditionalFormats().Item(0);
    // C5:C6 hold no cells: they show what drawing them asks.
    const auto marked = [&](Spreadsheet::Datasheet& on, int32_t row) {
        const Spreadsheet::Cell* cell = on.FindCell(row, 2);
        // The index 1 is the dxf of the rule, so a cell counts as marked when that partial format
        // applies to it. Where there is no cell object, the overlay for an empty position is asked
        // instead.
        return (cell ? cell->IncrementalStyleIndex() : WbLib::ConditionalFormatting::EmptyPositionOverlay(on, {row, 2})) ==
               1;
    };
    // Rows are zero-based here: row 4 is C5, whose neighbour is 1, and row 5 is C6, whose
    // neighbour is -1.
    WbLib::ConditionalFormatting::ApplyAll(item);
    EXPECT_TRUE(marked(sheet, 4));
    EXPECT_FALSE(marked(sheet, 5));

    // Three rows above move C5:C6 to C8:C9, which are rows 7 and 8, and the negative neighbour
    // moves from D6 to D9.
    sheet.GetRows().InsertRange(0, 3);
    ASSERT_EQ(item.Ranges(), std::vector<_st_range>{_st_range({7, 2}, {8, 2})});
    WbLib::ConditionalFormatting::ApplyAll(item);
    EXPECT_TRUE(marked(sheet, 7));
    EXPECT_FALSE(marked(sheet, 8));
    // The neighbour turning positive re-applies the rule at its cell.
    sheet.GetCell(8, 3, true)->SetValue(_st_variant(2.0));
    // The change is reported by hand, and the mark is then asked for without another ApplyAll, so
    // this call alone has to bring C9 up to date.
    WbLib::CBookImpl::Of(book.Get())->RangeChanged(_st_ref(sheet.SheetIndex(), 8, 3));
    EXPECT_TRUE(marked(sheet, 8));
    // Going back to a negative value checks the other direction, that a mark is also taken away
    // again.
    sheet.GetCell(8, 3, true)->SetValue(_st_variant(-2.0));
    WbLib::CBookImpl::Of(book.Get())->RangeChanged(_st_ref(sheet.SheetIndex(), 8, 3));
    EXPECT_FALSE(marked(sheet, 8));

    const std::string saved = SavedText(*book);
    // The saved formula has to be relative to the new first cell: D8 next to C8, no longer D5.
    EXPECT_NE(saved.find("<Item ref=\"C8:C9\"><Formula dxf=\"1\" priority=\"1\" stopIfTrue=\"0\" formula=\"D8&gt;0\""),
              std::string::npos)
        << ElementText(saved, "ConditionalFormatting");
    auto reloaded = LoadText(saved);
    Spreadsheet::Datasheet& again = SheetOf(*reloaded);
    // The reloaded book is checked at the same rows, which shows that D8>0 is again read from the
    // first cell of its range.
    WbLib::ConditionalFormatting::ApplyAll(*again.GetConditionalFormats().Item(0));
    EXPECT_TRUE(marked(again, 7));
    EXPECT_FALSE(marked(again, 8));
}

// Rules and conditional formats taken from the first one by one, then rows
// inserted above those left: the rest keep their cells, and a save and a
// load keep just them.
TEST_F(XmlBookSheetRules, RulesTakenFromTheFirstLeaveTheRestThroughASave)
{
    // With 25 of 40 taken, 15 rules and 15 formats are left, those of B26 to B40.
    constexpr int Count = 40, Taken = 25;
    std::string rules = "<Rules>", formats = "<ConditionalFormatting>";
    for (int row = 1; row <= Count; ++row) {
        const std::string cell = "B" + std::to_string(row);
        rules += "<List ref=\"" + cell + "\" dataRange=\"&quot;a,b&quot;\" />";
        // Every item gets its own cell and its row number as priority, so a format that ends up in
        // the wrong place can be told from its neighbours.
        formats += "<Item ref=\"" + cell + "\"><CellIs priority=\"" + std::to_string(row) +
                   "\" stopIfTrue=\"0\" operator=\"5\" formula1=\"1\" /></Item>";
    }
    auto book = LoadText(DemoWithSheet1((formats + "</ConditionalFormatting>" + rules + "</Rules>").c_str()));
    Spreadsheet::Datasheet& sheet = SheetOf(*book);
    ASSERT_EQ(sheet.GetValidationRules().Count(), unsigned(Count));
    // The row is zero-based and column 1 is B, so row 0 asks for the rule of B1.
    auto ruleAt = [](Spreadsheet::Datasheet& on, int row) {
        return on.GetValidationRules().Find({on.SheetIndex(), {row, 1}});
    };
    // Pass k removes the rule of row k, for example B1 when k is 0. The removed row must then find
    // nothing and the next one must still be found, which tests the lookup after each single
    // removal.
    for (int k = 0; k < Taken; ++k) {
        sheet.GetValidationRules().RemoveAt(0);
        sheet.GetConditionalFormats().RemoveAt(0);
        ASSERT_EQ(ruleAt(sheet, k), nullptr) << "the rule taken is still found";
        ASSERT_NE(ruleAt(sheet, k + 1), nullptr);
    }
    // The remaining rules move from rows 25 to 39 to rows 28 to 42, that is to B29 to B43.
    sheet.GetRows().InsertRange(0, 3);
    const auto copy = LoadText(SavedText(*book));
    // The edited book and its reloaded copy go through the same checks, so a lookup that is wrong
    // in just one of them shows up.
    for (Book* held : {book.Get(), copy.Get()}) {
        Spreadsheet::Datasheet& on = SheetOf(*held);
        EXPECT_EQ(on.GetValidationRules().Count(), unsigned(Count - Taken));
        ASSERT_EQ(on.GetConditionalFormats().Count(), unsigned(Count - Taken));
        // The first format left was at B26 and must now stand at B29.
        EXPECT_EQ(on.GetConditionalFormats().Item(0)->Ranges(), std::vector<_st_range>{_st_range::FromText("B29")});
        EXPECT_EQ(ruleAt(on, Taken + 2), nullptr) << "the last rule taken stood there";
        // The loop covers rows 28 to 42, the 15 rules that are left. The checks around it, at rows
        // 27 and 43, make sure that nothing is found just outside them.
        for (int row = Taken + 3; row < Count + 3; ++row)
            ASSERT_NE(ruleAt(on, row), nullptr) << row;
        EXPECT_EQ(ruleAt(on, Count + 3), nullptr);
    }
}

} // namespace XmlBookTest
