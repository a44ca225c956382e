// Collection, Err, the VBA object, Sort, SortFields, ScreenUpdating,
// WorksheetFunction, Icons, the command bars and list objects take hostile
// arguments without crashing.

#include "ObjectsFixture.h"

#include "vba/objects/Collection.h"
#include "vba/objects/EngineObjects.h"
#include "vba/objects/ErrObject.h"
#include "vba/objects/IconsObject.h"
#include "vba/objects/ListObjects.h"
#include "vba/objects/Range.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/DefaultCommandBars.h"
#include "model/Factory.h"
#include "model/MenuBars.h"
#include "model/SortSettings.h"

#include <random>

namespace VbaObjectsTest {

namespace hostile_detail {
// HostileTest.cpp's values: numbers past every range, texts, errors,
// arrays, Nothing and range objects.
std::vector<_st_variant> HostileValues(const _st_variant& range, const _st_variant& stale);
} // namespace hostile_detail

// Calls members of the engine-side objects at random and accepts two endings: a normal return or a
// VBA error. In each of 800 rounds one object is picked or made, then a member name, up to three
// arguments and a way to call it: invoke, read or write. The names and the objects are drawn
// independently, so an object is also asked for members that belong to others. The sheet, its
// table and the menu bar live through the whole test, so changes made by one round are met by
// later ones.
class VbaEngineObjectsHostile : public CObjectsFixture {};

TEST_F(VbaEngineObjectsHostile, MembersSurviveHostileArguments)
{
    std::string xml = BookXml("Sub Main()\nEnd Sub\n", "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"1\" s=\"x\" />");
    // The table element goes right behind the closing Cells tag, which is 8 characters long. Case
    // 10 below needs this table, as it takes the sheet's first one without a check.
    xml.insert(xml.find("</Cells>") + 8, "<Tables><Table name=\"T\" range=\"A1:B2\" /></Tables>");
    LoadXml(xml);
    const std::vector<std::u16string> members{
        u"Add",    u"Item",      u"Remove",    u"Count",  u"Clear",      u"Raise",    u"Number",      u"Description",
        u"Source", u"Left",      u"Len",       u"CStr",   u"Apply",      u"SetRange", u"SortFields",  u"Header",
        u"Rng",    u"MatchCase", u"SortMethod", u"Value", u"Sum",        u"Unknown",  u"Orientation",
        u"FindControl", u"Controls", u"Execute", u"Delete", u"OnAction", u"Caption", u"Tag", u"Enabled", u"Visible",
        u"ActiveMenuBar", u"ExecuteMso", u"TypeName", u"DisplayName", u"Name", u"Range", u"Sort", u"Refresh"};
    Spreadsheet::Menu::Bars& bars = app->GetCommandBars();
    Spreadsheet::Menu::BuildClassicBar(bars, app->GetFactory());
    // The fixed seed makes the same draws on each run, so a failing round can be repeated.
    std::mt19937 random(87);
    int errors = 0;
    // The engine's context, as member calls made by running code have.
    VBE::CCallContext context(book.Get());
    // WorksheetFunction needs running code to know which book to compute in; without a context its
    // calls would be turned away before the arguments are looked at. The scope lasts until the
    // test ends.
    VBE::CContextScope pushed(context);
    for (int round = 0; round < 800; ++round) {
        // Keeps the round's object alive while the raw pointer taken from it below is used.
        // Objects made with new go through Adopt; those that the sheet, the application or a
        // static instance also holds go through the plain constructor.
        Spreadsheet::SharedPtr<Spreadsheet::Object> holder;
        switch (random() % 12) {
        case 0: {
            // One item under the key "k" gives Item, Remove and Count something to work on, so
            // that they are not tried on an empty collection alone.
            auto collection = Spreadsheet::SharedPtr<VBE::CCollection>::Adopt(new VBE::CCollection);
            _st_variant item(1.0), key(u"k");
            VBE::CArguments add;
            add.Add(&item);
            add.Add(&key);
            _st_variant ignored;
            collection->Invoke(u"Add", add, ignored);
            holder = collection;
            break;
        }
        case 1: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new VBE::CError); break;
        case 2: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new VBE::CVbaObject); break;
        case 3: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>(&Sheet1().GetSort()); break;
        case 4: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new VBE::CScreenUpdating); break;
        case 5: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>(&VBE::CWorksheetFunction::Instance()); break;
        case 6: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new VBE::CCustomIcons); break;
        case 7: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>(&bars); break;
        case 8: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>(&bars.Item(0)->GetControls()); break;
        case 9: holder = Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new VBE::CListObjects(Sheet1())); break;
        case 10:
            holder = Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(
                new VBE::CListObject(*Sheet1().GetTables().Item(0)));
            break;
        default: {
            // Any control on the bar itself: its popups and its command.
            const Spreadsheet::Menu::Controls& controls = bars.Item(0)->GetControls();
            // Earlier rounds may have deleted controls, so the count is read anew each time. With
            // none left the bar itself is used, which also avoids a remainder by zero.
            holder = controls.Count() ? Spreadsheet::SharedPtr<Spreadsheet::Object>(
                                            controls.Item(random() % controls.Count()).Get())
                                      : Spreadsheet::SharedPtr<Spreadsheet::Object>(bars.Item(0).Get());
            break;
        }
        }
        VBE::CVbObject* object = Spreadsheet::Cast::To<VBE::CVbObject>(holder.Get());
        ASSERT_NE(object, nullptr);
        _st_variant range;
        range.SetObject(new VBE::CRange(book.Get(), _st_ref(Sheet1().SheetIndex(), 0, 0)), false);
        // There is no range of a closed book in this test, so the live range fills both places.
        const std::vector<_st_variant> values = hostile_detail::HostileValues(range, range);
        const std::u16string& name = members[random() % members.size()];
        // Sized once and not resized afterwards, because the list is given the addresses of these
        // elements. An empty vector is a call without arguments.
        std::vector<_st_variant> arguments(random() % 4);
        VBE::CArguments list;
        for (_st_variant& argument : arguments) {
            argument = values[random() % values.size()];
            list.Add(&argument);
        }
        _st_variant result;
        try {
            switch (random() % 3) {
            case 0: object->Invoke(name, list, result); break;
            case 1: object->GetProperty(name, result); break;
            // A write needs a value, so one is drawn here when the argument list came out empty.
            default: object->SetProperty(name, arguments.empty() ? values[random() % values.size()] : arguments[0]);
            }
        } catch (const Spreadsheet::Vba::Error&) {
            // Err.Raise raises any number; the others raise 95.
            ++errors;
        } catch (const CAssertException& failure) {
            // Records the failed internal check with the member's name and lets the remaining
            // rounds run.
            ADD_FAILURE() << Utils::ToUtf8(name) << ": " << Utils::ToUtf8(failure.Message());
        }
    }
    // Shows that some calls were really refused; without this the test would also pass if the
    // objects ignored whatever they were given.
    EXPECT_GT(errors, 0);
}

} // namespace VbaObjectsTest
