/*
 * Checks which validation rule a list of rules finds for a cell, along with rule defaults,
 * messages, visitors and creation by kind. Rules are looked up by sheet number and cell through an
 * index, and where several cover a cell the one listed last wins. The index must follow additions,
 * removals, new ranges and moved rows or columns. Larger tests compare it with a slow backward
 * walk over the areas, using a repeatable number sequence.
 */
#include "foundation/Assert.h"
#include "foundation/CellRange.h"
#include "BookTestSupport.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/ValidationRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Validation;

namespace {

// Builds a number rule over the given areas. The sheet number is part of the lookup, so a rule
// made for one sheet is not found on another.
SharedPtr<Rule> RuleOver(std::initializer_list<const char*> ranges, uint16_t sheet = 1)
{
    auto rule = MakeShared<RuleNumber>();
    std::vector<_st_range> list;
    for (const char* text : ranges)
        list.push_back(_st_range::FromText(text));
    rule->SetRanges(list);
    rule->SetSheetIndex(sheet);
    return rule;
}

// Looks up the first cell of the parsed text and returns a plain pointer that owns nothing, or
// null where no rule applies.
Rule* FindAt(const Rules& rules, const char* cell, uint16_t sheet = 1)
{
    return rules.Find(_st_address{sheet, _st_range::FromText(cell).first});
}

TEST(ValidationTest, NewRuleDefaults)
{
    RuleList rule;
    EXPECT_TRUE(rule.AllowBlank());
    EXPECT_EQ(rule.Kind(), Rule::KindList);
    EXPECT_EQ(rule.Message().enabled, 0);
    EXPECT_EQ(rule.GetPrompt().enabled, 0);
    // The text is present from the start even though the message itself is switched off.
    EXPECT_EQ(rule.Message().text, u"The value you entered is not valid");
    EXPECT_EQ(rule.Validate(_st_variant(5.0)), Rule::Accepted);
}

TEST(ValidationTest, InnerRuleWinsOnlyInsideItsArea)
{
    // A list built with nullptr belongs to no sheet, so these tests have to call Reindex
    // themselves after changing a rule's ranges.
    Rules rules(nullptr);
    auto outer = RuleOver({"B2:D5"});
    auto inner = RuleOver({"C3:C4"});
    rules.Add(outer);
    EXPECT_EQ(FindAt(rules, "C3"), outer.Get());
    EXPECT_EQ(FindAt(rules, "E5"), nullptr);
    rules.Add(inner);
    EXPECT_EQ(FindAt(rules, "C3"), inner.Get());
    EXPECT_EQ(FindAt(rules, "C4"), inner.Get());
    // The containment ordering would have lost the outer rule here.
    for (const char* cell : {"B2", "D5", "C2", "C5", "B3", "D4"})
        EXPECT_EQ(FindAt(rules, cell), outer.Get()) << cell;
    // These cells lie just outside the outer area B2:D5, which catches an edge that is off by one.
    for (const char* cell : {"E5", "A1", "B6", "E2"})
        EXPECT_EQ(FindAt(rules, cell), nullptr) << cell;
}

TEST(ValidationTest, OverlappingAndSeparateAreas)
{
    Rules rules(nullptr);
    auto first = RuleOver({"A1:C3", "A10:A12"});
    auto second = RuleOver({"B2:E5"});
    auto column = RuleOver({"H:H"});
    auto otherSheet = RuleOver({"A1:Z100"}, 2);
    rules.Add(first);
    rules.Add(second);
    rules.Add(column);
    rules.Add(otherSheet);
    EXPECT_EQ(FindAt(rules, "A1"), first.Get());
    // C3 lies in both A1:C3 and B2:E5, and the rule added later decides it.
    EXPECT_EQ(FindAt(rules, "C3"), second.Get());
    EXPECT_EQ(FindAt(rules, "E5"), second.Get());
    EXPECT_EQ(FindAt(rules, "A11"), first.Get());
    EXPECT_EQ(FindAt(rules, "H1"), column.Get());
    // Row 1048576 is the sheet's last row, so the whole-column area must reach that far.
    EXPECT_EQ(FindAt(rules, "H1048576"), column.Get());
    EXPECT_EQ(FindAt(rules, "A1", 2), otherSheet.Get());
    EXPECT_EQ(FindAt(rules, "A1", 3), nullptr);
    EXPECT_EQ(first->Owner(), nullptr);
}

TEST(ValidationTest, RemovedRuleIsNoLongerFound)
{
    Rules rules(nullptr);
    auto outer = RuleOver({"A1:D200"});
    auto inner = RuleOver({"B100:B150"});
    rules.Add(outer);
    rules.Add(inner);
    // Removing the inner rule must uncover the outer one again at the cells they shared.
    rules.RemoveAt(1);
    EXPECT_EQ(FindAt(rules, "B120"), outer.Get());
    rules.Clear();
    EXPECT_EQ(FindAt(rules, "A1"), nullptr);
}

TEST(ValidationTest, ReindexFollowsChangedRanges)
{
    Rules rules(nullptr);
    auto rule = RuleOver({"A1"});
    rules.Add(rule);
    rule->SetRanges({_st_range::FromText("F6:F7")});
    // Without this call the index of a list that has no sheet would still describe A1.
    rules.Reindex(*rule);
    EXPECT_EQ(FindAt(rules, "A1"), nullptr);
    EXPECT_EQ(FindAt(rules, "F7"), rule.Get());
}

TEST(ValidationTest, MessagesAndVisitOrder)
{
    RuleDate rule;
    ErrorMessage message;
    message.enabled = 1;
    message.SetTitle(u"Stop");
    message.SetText(u"No");
    rule.SetErrorMessage(message);
    EXPECT_EQ(rule.Message().title, u"Stop");
    EXPECT_EQ(rule.Message().text, u"No");

    struct Order : Visitors::Validation::Rule {
        std::string seen;
        void Visit(const Validation::Rule&) override { seen += "rule "; }
        void Visit(const RuleRange&) override { seen += "range "; }
        void Visit(const RuleDate&) override { seen += "date"; }
        void Visit(const RuleList&) override { seen += "list"; }
    } order;
    // The call goes through a const reference, and the visits run from the general type to the
    // specific one. A date rule is also a range rule, while a list rule goes straight from rule to
    // list.
    static_cast<const RuleDate&>(rule).Accept(order);
    EXPECT_EQ(order.seen, "rule range date");
    order.seen.clear();
    // The temporary rule lives until the end of this statement, so it still exists while the
    // visitor runs.
    static_cast<const RuleList&>(RuleList()).Accept(order);
    EXPECT_EQ(order.seen, "rule list");
}

TEST(ValidationTest, RulesByKind)
{
    for (int32_t kind : {1, 2, 3}) {
        // Adopt takes over the reference that NewRule hands out without adding another, hence the
        // count of 1.
        auto rule = SharedPtr<Rule>::Adopt(NewRule(kind));
        EXPECT_EQ(rule->Kind(), kind);
        EXPECT_EQ(rule->RefCount(), 1u);
    }
    for (int32_t kind : {0, 4, -1}) {
        try {
            NewRule(kind);
            // FAIL returns from the test, so the first kind that is wrongly accepted ends the
            // loop.
            FAIL() << kind;
        } catch (const CAssertException& error) {
            EXPECT_EQ(error.Message(), u"This type of Data Validation Rules is not supported");
        }
    }
}

} // namespace

// On a real sheet a rule finds its cells by itself: after its ranges are set
// and after rows and columns move them.
// Rules of every shape (the whole sheet first, then single cells, blocks
// across decimal boundaries, whole columns, whole rows, blocks down to the
// last row), some removed and some given new ranges: at every probed cell the index finds the rule a walk over all
// areas in the order the rules were listed finds.
TEST(ValidationTest, IndexFindsWhatAWalkOverEveryAreaFinds)
{
    Rules rules(nullptr);
    // This is the slow model that the index is compared with. The plain pointers in it stay valid
    // because the shared pointers in made and sheetWide keep the rules alive after they leave the
    // list.
    std::vector<std::pair<_st_range, Rule*>> areas; // in registration order
    // A fixed seed makes each run build the same rules, so a failure can be repeated.
    std::uint32_t seed = 7;
    // Gives a number from 0 to bound - 1, so bound must be positive. Unsigned arithmetic wraps by
    // definition, and the shift drops the low bits, which repeat quickly in a generator of this
    // kind.
    const auto next = [&](std::int32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(bound));
    };
    // Braced lists are evaluated from left to right, so the draws inside them come in the same
    // order on every compiler. The default case gives blocks of 1000 rows: row 45 covers rows
    // 45000 to 45999.
    const auto shape = [&](int k) {
        const std::int32_t row = next(120), column = next(40);
        switch (k % 6) {
        case 0: return _st_range({row, column}, {row, column});
        case 1: return _st_range({row, column}, {row + next(30), column + next(12)});
        case 2: return _st_range::EntireColumns(column);
        case 3: return _st_range::EntireRows(row, row + next(3));
        case 4: return _st_range({row, column}, {_st_range::LastRow, column + next(5)});
        default: return _st_range({row * 1000, column}, {row * 1000 + 999, column + 99});
        }
    };
    std::vector<SharedPtr<Rule>> made;
    // Listed first, so it decides only the cells that no other rule covers.
    auto sheetWide = RuleOver({"A1:XFD1048576"});
    rules.Add(sheetWide);
    areas.emplace_back(sheetWide->Ranges().front(), sheetWide.Get());
    for (int k = 0; k < 300; ++k) {
        auto rule = MakeShared<RuleNumber>();
        rule->SetSheetIndex(1);
        rule->SetRanges({shape(k), shape(k + 1)});
        rules.Add(rule);
        // Reads the areas back from the rule, so the model holds what the rule really stores.
        for (const _st_range& range : rule->Ranges())
            areas.emplace_back(range, rule.Get());
        made.push_back(rule);
    }
    const auto forget = [&](const Rule* rule) {
        std::erase_if(areas, [&](const auto& area) { return area.second == rule; });
    };
    for (int k = 0; k < 40; ++k) { // removed
        Rule* rule = rules.Item(static_cast<unsigned>(next(static_cast<std::int32_t>(rules.Count())))).Get();
        // Takes out all areas of the rule at once, since a rule here may own two.
        forget(rule);
        for (unsigned i = 0; i < rules.Count(); ++i)
            if (rules.Item(i).Get() == rule) {
                rules.RemoveAt(i);
                break;
            }
    }
    for (int k = 0; k < 40; ++k) { // given new ranges: they keep the rule's place
        Rule* rule = rules.Item(static_cast<unsigned>(next(static_cast<std::int32_t>(rules.Count())))).Get();
        const auto at = std::find_if(areas.begin(), areas.end(), [&](const auto& area) { return area.second == rule; });
        // Kept as a number because erasing invalidates iterators. It is the rule's first area, so
        // nothing before it is erased and the number still marks the right place afterwards.
        const auto place = at - areas.begin();
        forget(rule);
        rule->SetRanges({shape(k + 3)});
        rules.Reindex(*rule);
        areas.insert(areas.begin() + place, {rule->Ranges().front(), rule});
    }
    int probed = 0;
    for (std::int32_t row : {0, 1, 9, 10, 11, 57, 99, 100, 101, 119, 150, 999, 1000, 45999, 119999, _st_range::LastRow})
        for (std::int32_t column = 0; column < 160; column += 3) {
            // Walks from the last area to the first and stops at the first hit, which is the rule
            // listed latest. It stays null when no area covers the cell.
            Rule* expected = nullptr;
            for (auto it = areas.rbegin(); it != areas.rend() && !expected; ++it)
                if (it->first.Contains(_st_point(row, column)))
                    expected = it->second;
            ASSERT_EQ(rules.Find(_st_address{1, {row, column}}), expected) << row << "," << column;
            ++probed;
        }
    // The loops make 16 * 54 = 864 probes, so this guards against a change that quietly empties
    // them.
    EXPECT_GT(probed, 800);
}

// A rule listed twice stays found until both of its places leave; a rule
// given new ranges once it left the list is not found again.
TEST(ValidationTest, RuleListedTwiceAndRuleThatLeft)
{
    Rules rules(nullptr);
    auto twice = RuleOver({"A1:A5"});
    auto other = RuleOver({"C1"});
    auto between = RuleOver({"A2:A3"});
    rules.Add(twice);
    rules.Add(other);
    rules.Add(between);
    EXPECT_EQ(FindAt(rules, "A3"), between.Get());
    // The list is now twice, other, between, twice.
    rules.Add(twice);
    EXPECT_EQ(FindAt(rules, "A3"), twice.Get()) << "its last listing comes after the rule between";
    // Takes out the rule between, leaving twice, other, twice. The next call removes the first
    // listing, and the remaining one must still answer for A3.
    rules.RemoveAt(2);
    rules.RemoveAt(0);
    EXPECT_EQ(FindAt(rules, "A3"), twice.Get());
    rules.RemoveAt(1);
    EXPECT_EQ(FindAt(rules, "A3"), nullptr);
    rules.RemoveAt(0);
    other->SetRanges({_st_range::FromText("A3")});
    // The rule has left the list, so re-indexing must do nothing instead of bringing it back.
    rules.Reindex(*other);
    EXPECT_EQ(FindAt(rules, "A3"), nullptr);
    EXPECT_EQ(FindAt(rules, "C1"), nullptr);
}

TEST(ValidationTest, RulesOnASheetStayIndexedAsTheirRangesChange)
{
    Spreadsheet::Testing::ApplicationFixture fixture;
    Book* book = fixture.app->AddBook();
    auto* sheet = static_cast<Datasheet*>(book->GetSheets().Item(0u));
    // The rule has to carry the sheet's real index, or lookups on this sheet would miss it.
    const uint16_t index = sheet->SheetIndex();
    Rules& rules = sheet->GetValidationRules();
    auto rule = RuleOver({"B2:B4"}, index);
    rules.Add(rule);

    rule->SetRanges({_st_range::FromText("D5")});
    EXPECT_EQ(FindAt(rules, "B3", index), nullptr);
    EXPECT_EQ(FindAt(rules, "D5", index), rule.Get()) << "no separate re-indexing call";

    // Positions count from 0, so this puts two rows above the first one and D5 becomes D7.
    sheet->GetRows().InsertRange(0, 2);
    EXPECT_EQ(rule->Ranges(), std::vector<_st_range>{_st_range::FromText("D7")});
    EXPECT_EQ(FindAt(rules, "D7", index), rule.Get());
    EXPECT_EQ(FindAt(rules, "D5", index), nullptr);

    // Column 3 counted from 0 is D, the only column the rule covers.
    sheet->GetColumns().RemoveRange(3, 1);
    EXPECT_TRUE(rule->Ranges().empty()) << "its only range was removed";
    EXPECT_EQ(FindAt(rules, "D7", index), nullptr);
}

// Rules taken from the first, one listed twice, and one whose areas lie in
// many bands of rows, in a whole column and on two sheets: each removal
// forgets exactly the areas of the rule that left, and a rule still listed
// keeps its own.
TEST(ValidationTest, RemovalsForgetOnlyTheRuleThatLeft)
{
    Rules rules(nullptr);
    std::vector<SharedPtr<Rule>> rows;
    // The text built here lives until the whole statement ends, by which time RuleOver has parsed
    // it.
    for (int row = 1; row <= 6; ++row)
        rows.push_back(RuleOver({("C" + std::to_string(row * 100)).c_str()}));
    auto wide = RuleOver({"A1:A50", "A700:B900", "E:E"});
    auto twice = RuleOver({"F10"});
    for (const auto& rule : rows)
        rules.Add(rule);
    rules.Add(wide);
    rules.Add(twice);
    rules.Insert(twice);
    // Only the list holds this rule, so finding it on the next line also shows that the list keeps
    // its own reference.
    rules.Add(RuleOver({"G5"}, 2));
    EXPECT_EQ(FindAt(rules, "G5", 2)->Ranges().front(), _st_range::FromText("G5"));

    rules.RemoveAt(0);
    // After the first removal the second rule has moved to position 0, so the same call takes out
    // C200.
    rules.RemoveAt(0);
    EXPECT_EQ(FindAt(rules, "C100"), nullptr);
    EXPECT_EQ(FindAt(rules, "C200"), nullptr);
    EXPECT_EQ(FindAt(rules, "C300"), rows[2].Get());
    EXPECT_EQ(FindAt(rules, "B800"), wide.Get());

    // Eight rules are left: four single cells, the wide one, two listings of twice and the one on
    // sheet 2. Position 6 is therefore the second listing, and after it goes, position 5 is the
    // first.
    rules.RemoveAt(rules.Count() - 2); // one listing of the rule held twice
    EXPECT_EQ(FindAt(rules, "F10"), twice.Get());
    rules.RemoveAt(rules.Count() - 2);
    EXPECT_EQ(FindAt(rules, "F10"), nullptr);
    twice->SetRanges({_st_range::FromText("H1")});
    rules.Reindex(*twice);
    EXPECT_EQ(FindAt(rules, "H1"), nullptr) << "a rule no longer listed is not indexed again";

    // Positions 0 to 3 hold the rules for C300 to C600, so the wide one is at 4.
    rules.RemoveAt(4); // the wide rule
    for (const char* cell : {"A1", "A50", "B700", "A800", "B900", "E1", "E1048576"})
        EXPECT_EQ(FindAt(rules, cell), nullptr) << cell;
    EXPECT_EQ(FindAt(rules, "C600"), rows[5].Get());
    EXPECT_NE(FindAt(rules, "G5", 2), nullptr) << "the other sheet's rule stays";
}

// Where two rules cover a cell, the one listed later decides it, and rows or
// columns moved elsewhere change nothing there: a rule whose ranges only
// moved keeps its place among the sheet's rules, as the saved and reopened
// book (rules in list order) has it.
TEST(ValidationTest, OverlappingRulesKeepTheirOrderWhenRowsAndColumnsMove)
{
    Spreadsheet::Testing::ApplicationFixture fixture;
    Book* book = fixture.app->AddBook();
    auto* sheet = static_cast<Datasheet*>(book->GetSheets().Item(0u));
    const uint16_t index = sheet->SheetIndex();
    Rules& rules = sheet->GetValidationRules();
    auto wide = RuleOver({"A1:C100"}, index);
    auto inner = RuleOver({"A50:C60"}, index);
    rules.Add(wide);
    rules.Add(inner);
    ASSERT_EQ(FindAt(rules, "B55", index), inner.Get());
    // The steps build on each other, and each pair of cells fits the areas as they stand after
    // that step. The wide area goes from A1:C100 to A1:C102, A1:C101, A1:D101, A4:D104 and finally
    // A4:C104, while the inner one ends as A53:C63.
    const struct {
        const char* step;
        std::function<void()> move;
        const char* innerCell;
        const char* wideCell;
    } steps[] = {
        {"rows inserted below the inner rule", [&] { sheet->GetRows().InsertRange(79, 2); }, "B55", "B101"},
        {"rows removed below it", [&] { sheet->GetRows().RemoveRange(89, 1); }, "B55", "B100"},
        {"a column inserted inside both", [&] { sheet->GetColumns().InsertRange(1, 1); }, "D55", "D100"},
        {"rows inserted above both", [&] { sheet->GetRows().InsertRange(0, 3); }, "B58", "B103"},
        {"a column removed right of both", [&] { sheet->GetColumns().RemoveRange(2, 1); }, "C58", "C103"},
    };
    for (const auto& step : steps) {
        // Names the step in failure messages, since the same two checks run for each one.
        SCOPED_TRACE(step.step);
        step.move();
        EXPECT_EQ(FindAt(rules, step.innerCell, index), inner.Get());
        EXPECT_EQ(FindAt(rules, step.wideCell, index), wide.Get());
    }
}

// Rows and columns inserted and removed many times over rules of every shape
// (cells, blocks, whole rows and columns, areas to the sheet's end), with
// rules added, listed twice and given new ranges between the changes: after each change
// the index finds what a walk over the rules' moved ranges finds, at the
// lines each change touched, the lines it inserted and the sheet's edges.
TEST(ValidationTest, IndexFollowsEveryRowAndColumnChangeAsAWalkDoes)
{
    Rules rules(nullptr);
    std::uint32_t seed = 11;
    const auto next = [&](std::int32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(bound));
    };
    // Case 5 reaches the last row and column, and the default case starts at the first cell, so
    // changes at both ends of the sheet have areas to act on.
    const auto shape = [&](int k) {
        const std::int32_t row = next(60), column = next(30);
        switch (k % 7) {
        case 0: return _st_range({row, column}, {row, column});
        case 1: return _st_range({row, column}, {row + next(20), column + next(8)});
        case 2: return _st_range::EntireColumns(column);
        case 3: return _st_range::EntireRows(row, row + next(3));
        case 4: return _st_range({row, column}, {_st_range::LastRow, column + next(5)});
        case 5: return _st_range({_st_range::LastRow - next(4), column}, {_st_range::LastRow, _st_range::LastColumn});
        default: return _st_range({0, 0}, {row, column});
        }
    };
    std::vector<SharedPtr<Rule>> made;
    const auto add = [&](int k) {
        auto rule = MakeShared<RuleNumber>();
        rule->SetSheetIndex(1);
        rule->SetRanges({shape(k), shape(k + 3)});
        rules.Add(rule);
        made.push_back(rule);
    };
    for (int k = 0; k < 120; ++k)
        add(k);
    // Reads the ranges from the rules themselves, so the test compares the index with the ranges
    // after the move; it does not check on its own that the ranges moved correctly.
    const auto walk = [&](_st_point cell) -> Rule* {
        // The decrement happens inside the condition, so the unsigned counter visits 0 and stops
        // without wrapping first.
        for (unsigned i = rules.Count(); i-- > 0;)
            for (const _st_range& range : rules.Item(i)->Ranges())
                if (range.Contains(cell))
                    return rules.Item(i).Get();
        return nullptr;
    };
    for (int step = 0; step < 150; ++step) {
        RangeShift change{};
        change.rows = next(2) == 0;
        change.removal = next(2) == 0;
        change.count = 1 + next(4);
        // Read after the axis is chosen; it serves below as the highest line number to probe.
        const std::int32_t limit = change.Limit();
        // One draw in four changes the first line, one in four the last three lines, and the rest
        // fall between 0 and 69.
        switch (next(4)) {
        case 0: change.position = 0; break;
        case 1: change.position = limit - next(3); break;
        default: change.position = next(70);
        }
        // Keeps the change on the sheet: four lines at limit - 1 are cut to two, and at limit
        // itself one remains.
        change.count = std::min(change.count, limit - change.position + 1);
        rules.Shift(change);
        if (step % 9 == 4)
            add(step);
        if (step % 40 == 20) // listed twice: it moves once, and ranks as its last listing
            rules.Add(made[static_cast<std::size_t>(step / 10)]);
        if (step % 13 == 6) { // new ranges keep the rule's place
            Rule& rule = *rules.Item(static_cast<unsigned>(next(static_cast<std::int32_t>(rules.Count()))));
            rule.SetRanges({shape(step)});
            // This list has no sheet either, so the index learns of the new ranges only through
            // this call.
            rules.Reindex(rule);
        }
        SCOPED_TRACE(testing::Message() << "step " << step << (change.removal ? " removed " : " inserted ")
                                        << change.count << (change.rows ? " rows at " : " columns at ") << change.position);
        // Probes both sides of each edge of the change. Lines that fall off the sheet, such as -1
        // for a change at 0, are skipped in the loop.
        std::vector<std::int32_t> lines = {0, 1, change.position - 1, change.position, change.position + change.count - 1,
                                           change.position + change.count, limit - 1, limit, next(80)};
        // The loop draws from the same number sequence as the changes, so altering the probes also
        // alters the steps that follow.
        for (std::int32_t along : lines)
            for (std::int32_t across : {0, 5, next(40), change.rows ? _st_range::LastColumn : _st_range::LastRow}) {
                if (along < 0 || along > limit)
                    continue;
                // The line number means a row when rows changed and a column otherwise, so the two
                // coordinates swap places.
                const _st_point cell = change.rows ? _st_point(along, across) : _st_point(across, along);
                ASSERT_EQ(rules.Find(_st_address{1, cell}), walk(cell)) << cell.row << "," << cell.column;
            }
    }
}
