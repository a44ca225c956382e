// Every member of the range, rows, columns, interior and font objects called
// with hostile arguments on hostile areas, in a seeded random order: each
// call ends in a result or a VBA run-time error, never in a crash or hang.

#include "HostileCall.h"
#include "ObjectsFixture.h"

#include "vba/objects/ControlFont.h"
#include "vba/objects/Range.h"

#include "model/Book.h"
#include "model/Window.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/ClipboardModel.h"
#include "foundation/VariantArray.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/vba/Font.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace VbaObjectsTest {

namespace hostile_detail {

// Makes a set of awkward values and passes them to the members of ranges, fonts, books, sheets,
// windows and collections, where a call may return or raise a VBA error but must not fail an
// internal check. Two tests draw object, member, arguments and kind of call from a seeded
// generator, so a failure can be repeated. Another edits corpus programs at random and runs them
// under a step budget, then checks that the engine is back at rest. The font test is a plain one
// with fixed steps. The second parameter is meant for a range whose book is gone; callers without
// one pass the live range twice.
std::vector<_st_variant> HostileValues(const _st_variant& range, const _st_variant& stale)
{
    // 2147483648 is one past the largest signed 32-bit number, and 4294967297 is 2^32 + 1, which
    // would turn into a harmless 1 if cut to 32 bits. 1E300 fits no integer type. "=" is a formula
    // with nothing in it, and "=1/0" one that parses but fails when computed.
    std::vector<_st_variant> values{0, -1, 2147483648.0, 4294967297.0, 1E300, -1E300, u"", _st_variant(), true,
                                    u"A1", u"=1/0", u"=", _st_variant::Error(7), range, stale};
    // An object variant without an object, which is a different case from the empty variant in the
    // list above.
    _st_variant nothing;
    nothing.SetObject(nullptr, false);
    values.push_back(nothing);
    _st_variant array;
    // Element 2 is left unset and element 3 is an object, so code that walks the array meets mixed
    // contents. The list below has its last element set and the two before it untouched.
    _st_variant::Array& items = array.SetArray(2, 2);
    items.elements[0] = 1;
    items.elements[1] = u"x";
    items.elements[3] = range;
    values.push_back(array);
    _st_variant list;
    list.SetArray(3, 1).elements[2] = -4121;
    values.push_back(list);
    return values;
}

// Methods and properties stand in one list because the kind of call is drawn separately: Count may
// be written and Clear may be read.
const std::vector<std::u16string> Members{
    u"Address", u"AdvancedFilter", u"Cells", u"Clear", u"ClearComments", u"ClearContents", u"ClearFormatting",
    u"ClearHyperlinks", u"Copy", u"Cut", u"CurrentRegion", u"Delete", u"End", u"EntireColumn", u"EntireRow",
    u"GoalSeek", u"Item", u"Offset", u"PasteSpecial", u"PrintOut", u"Replace", u"Select", u"SpecialCells", u"Value",
    u"Insert", u"Count", u"Hidden", u"Formula", u"Text", u"Value2", u"Row", u"Column", u"Rows", u"Columns",
    u"Interior", u"Style", u"Locked", u"FormulaR1C1", u"Unknown"};

const std::vector<std::u16string> InteriorMembers{u"Color", u"ColorIndex", u"ThemeColor", u"TintAndShade", u"Pattern",
                                                  u"Gradient"};

} // namespace hostile_detail

using namespace hostile_detail;

class VbaObjectsHostile : public CObjectsFixture {};

TEST_F(VbaObjectsHostile, EveryMemberSurvivesHostileArgumentsAndAreas)
{
    Load("Sub Main()\nEnd Sub\n", "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"1\" s=\"x\" /><c c=\"2\" r=\"2\" v=\"3\" />");
    // Gives members such as Insert, Delete and Cut a formula whose references they have to deal
    // with.
    Sheet1().GetCell(3, 0, true)->SetFormula(u"=A1+C3");
    // A range of a book that has closed, and one on a sheet that is none.
    auto other = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    // The order matters: the range is made while the book is among the open ones, then the book is
    // taken out and the test's own reference is dropped. What stays in stale is a range that
    // outlived the closing of its book.
    app->GetBooks().Insert(other);
    _st_variant stale;
    stale.SetObject(new VBE::CRange(other.Get(), _st_ref(0, 0, 0)), false);
    app->GetBooks().RemoveAt(app->GetBooks().IndexOf(other.Get()));
    other = nullptr;

    const std::uint16_t sheet = Sheet1().SheetIndex();
    // From plain to impossible: one cell, two separate areas, whole rows, whole columns, the last
    // cell of the sheet, all rows at once, no area, and a sheet index that the book does not have.
    const std::vector<Spreadsheet::RangeList> areaSets{
        {{_st_range::FromText("A1")}, sheet},
        {{_st_range::FromText("A1:B2"), _st_range::FromText("D1:D3")}, sheet},
        {{_st_range::EntireRows(2, 4)}, sheet},
        {{_st_range::EntireColumns(2, 4)}, sheet},
        {{_st_range::FromText("XFD1048576")}, sheet},
        {{_st_range::EntireRows(0, _st_range::LastRow)}, sheet},
        {{}, sheet},
        {{_st_range::FromText("A1:C3")}, 99},
    };
    std::mt19937 random(85);
    int calls = 0;
    int errors = 0;
    for (int round = 0; round < 600; ++round) {
        const Spreadsheet::RangeList& areas = areaSets[random() % areaSets.size()];
        Spreadsheet::Object* made = nullptr;
        // Rows and Columns objects take a single span, so they get the first area; the list
        // without areas gives a default reference, as ranges[0] must not be read there.
        const _st_ref span = areas.ranges.empty() ? _st_ref() : _st_ref(areas.sheet, areas.ranges[0]);
        switch (random() % 4) {
        case 0: made = new VBE::CRangeRows(book.Get(), span); break;
        case 1: made = new VBE::CRangeColumns(book.Get(), span); break;
        default: made = new VBE::CRange(book.Get(), areas); break;
        }
        _st_variant range;
        // From here the variant holds the new object, and the raw pointers below are good for as
        // long as it lives, which is to the end of the round.
        range.SetObject(made, false);
        const std::vector<_st_variant> values = HostileValues(range, stale);
        VBE::CVbObject* object = Spreadsheet::Cast::To<VBE::CVbObject>(made);
        // About one round in six moves on to the range's Interior. Its variant is declared outside
        // the if, so the object stays alive until the call below.
        const bool interior = random() % 6 == 0;
        _st_variant interiorValue;
        if (interior) {
            ASSERT_TRUE(object->GetProperty(u"Interior", interiorValue));
            object = VBE::VbObjectOf(interiorValue);
            ASSERT_NE(object, nullptr);
        }
        const std::vector<std::u16string>& names = interior ? InteriorMembers : Members;
        const std::u16string& name = names[random() % names.size()];
        std::vector<_st_variant> arguments(random() % 4);
        VBE::CArguments list;
        for (_st_variant& argument : arguments) {
            argument = values[random() % values.size()];
            list.Add(&argument);
        }
        _st_variant result;
        ++calls;
        try {
            switch (random() % 3) {
            case 0: object->Invoke(name, list, result); break;
            case 1: object->GetProperty(name, result); break;
            default: object->SetProperty(name, arguments.empty() ? values[random() % values.size()] : arguments[0]);
            }
        } catch (const Spreadsheet::Vba::Error& error) {
            ++errors;
            // Code 95 is what a macro can catch as a refusal, so another number here is a failure
            // even though the call did raise.
            EXPECT_EQ(error.number, 95) << Utils::ToUtf8(error.message);
        } catch (const CAssertException& failure) {
            ADD_FAILURE() << Utils::ToUtf8(name) << ": " << Utils::ToUtf8(failure.Message());
        }
    }
    // Counted before the call is made, so 600 means that no round was left out.
    EXPECT_EQ(calls, 600);
    EXPECT_GT(errors, 0);
}

TEST_F(VbaObjectsHostile, ControlFontKeepsWhatItCanHold)
{
    auto font = Spreadsheet::MakeShared<Spreadsheet::Vba::Font>();
    _st_variant holder;
    holder.SetObject(new VBE::CControlFont(*font), false);
    VBE::CVbObject* object = VBE::VbObjectOf(holder);
    object->SetProperty(u"height", 12);
    EXPECT_EQ(font->Height(), 12);
    EXPECT_EQ(font->Flags(), 2u);
    // A height that the font cannot hold is dropped without an error, and the 12 set before stays.
    object->SetProperty(u"height", 1E300);
    EXPECT_EQ(font->Height(), 12);
    object->SetProperty(u"bold", false);
    EXPECT_EQ(font->Weight(), 400);
    // Member names ignore case: "bold", "Bold" and "BOLD" reach the same property. It is kept as a
    // weight, 400 for False, and read back as a Boolean. An unsupported name such as italic is
    // answered with false.
    object->SetProperty(u"Bold", true);
    _st_variant bold;
    EXPECT_TRUE(object->GetProperty(u"BOLD", bold));
    EXPECT_EQ(TextOf(bold), "True");
    EXPECT_FALSE(object->GetProperty(u"italic", bold));
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// The range and cells programs of the corpus, mutated: whatever the text,
// running it on the book ends cleanly and leaves the engine's stacks empty.
TEST_F(VbaObjectsHostile, MutatedCorpusProgramsRunToAnEnd)
{
    std::vector<std::string> programs;
    for (const char* group : {"range", "cells"})
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(BRINDLE_VBA_CORPUS) / group))
            if (entry.path().extension() == ".bas") {
                std::ifstream stream(entry.path(), std::ios::binary);
                std::stringstream text;
                text << stream.rdbuf();
                programs.push_back(text.str());
            }
    // The loop below picks from this list without a further check, and below(0) returns 0, which
    // would index an empty vector.
    ASSERT_FALSE(programs.empty());
    std::mt19937 random(8585);
    // Gives a number from 0 to n - 1. Zero is handled apart, because n - 1 would wrap round to the
    // largest size. The seed repeats the same rounds with the same standard library and the same
    // order of files; neither is fixed by the C++ standard.
    const auto below = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // A piece has room for 15 characters and the closing zero. 1048577 is one past the last row,
    // and the open brackets and quotes leave the text unbalanced on purpose.
    static const char pieces[][16] = {"(", ")", "\n", ":", "=", "-1", "0", "1048577", ",", ".", "\"", "1E300",
                                      "Cells(", "Range(\"", ".Offset(", ".Delete", "Rows(", "Nothing", ".Value"};
    for (int round = 0; round < 60; ++round) {
        std::string text = programs[below(programs.size())];
        // One to five edits. About a third erase up to 10 characters, cut short at the end of the
        // text; the others insert a piece, also when the position is the very end, where there is
        // nothing to erase.
        for (int step = 1 + static_cast<int>(below(5)); step > 0; --step) {
            const std::size_t at = below(text.size() + 1);
            if (below(3) == 0 && at < text.size())
                text.erase(at, 1 + below(10));
            else
                text.insert(at, pieces[below(std::size(pieces))]);
        }
        Load(text, "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"1\" s=\"x\" />");
        VBE::CEngine& engine = VBE::CEngine::Instance();
        // A changed loop bound may make a program run without end; the budget stops it after 3000
        // steps.
        engine.SetStepBudget(3000);
        engine.RunMacro(u"Main", book.Get(), true);
        // How the run ended does not matter here, but a context or function left on the stacks
        // would be carried into the next run. The program text is printed so that the case can be
        // repeated.
        ASSERT_EQ(engine.CurrentContext(), nullptr) << text;
        ASSERT_TRUE(engine.Functions().empty()) << text;
        // Clears the project's state and the copied cells, so that the next round does not start
        // with leftovers of this one.
        VBE::ResetProject(book->GetProject());
        app->GetClipboard().Clear();
    }
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// The book, its sheets, window, collections and their items take hostile
// arguments too. Members that close or open books or windows are left out:
// they would end the fixture's own book.
TEST_F(VbaObjectsHostile, BookSheetWindowAndCollectionMembersSurviveHostileArguments)
{
    Load("Sub Main()\nEnd Sub\n", "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"1\" s=\"x\" />");
    const std::vector<std::u16string> members{
        u"Activate", u"Calculate", u"Cells", u"Columns", u"Count", u"Evaluate", u"FitToPage", u"Follow",
        u"FullName", u"Height", u"Hyperlinks", u"Index", u"Item", u"LargeScroll", u"Name", u"Names", u"PageSetup",
        u"Parent", u"Path", u"PrintArea", u"PrintOut", u"Range", u"RefersTo", u"Rows", u"RunAutoMacros", u"Saved",
        u"ScrollArea", u"ScrollColumn", u"ScrollRow", u"Select", u"SelectedSheets", u"Sheets", u"SmallScroll",
        u"Top", u"UsedRange", u"Value", u"Visible", u"Width", u"WindowState", u"Worksheets", u"Zoom", u"Unknown"};
    std::mt19937 random(86);
    int errors = 0;
    for (int round = 0; round < 600; ++round) {
        // Fresh objects each round: a collection, an item, or a model object.
        _st_variant target;
        VBE::CArguments none;
        VBE::CVbObject* bookObject = Spreadsheet::Cast::To<VBE::CVbObject>(book.Get());
        ASSERT_NE(bookObject, nullptr);
        // The book, the sheet and the window exist already and are handed over with true, unlike
        // the ranges made with new, which get false. The other three come from the VBA members
        // themselves, as a macro would get them.
        switch (random() % 6) {
        case 0: target.SetObject(book.Get(), true); break;
        case 1: target.SetObject(&Sheet1(), true); break;
        case 2: target.SetObject(book->ActiveWindow(), true); break;
        case 3: bookObject->Invoke(u"Names", none, target); break;
        case 4: bookObject->Invoke(u"Sheets", none, target); break;
        default: Spreadsheet::Cast::To<VBE::CVbObject>(&Sheet1())->GetProperty(u"PageSetup", target); break;
        }
        VBE::CVbObject* object = VBE::VbObjectOf(target);
        // A round whose target has no VBA side is passed over, so fewer than 600 calls may be
        // made.
        if (!object)
            continue;
        _st_variant range;
        range.SetObject(new VBE::CRange(book.Get(), _st_ref(Sheet1().SheetIndex(), 0, 0)), false);
        const std::vector<_st_variant> values = HostileValues(range, range);
        const std::u16string& name = members[random() % members.size()];
        // The helper draws the arguments and the kind of call, and checks that an error has number
        // 95. Its result tells whether the call raised.
        if (CallWithHostileArguments(*object, name, values, random))
            ++errors;
    }
    EXPECT_GT(errors, 0);
}

} // namespace VbaObjectsTest
