// VBA code builds and drives the ribbon through its wrapper objects: tabs,
// groups, controls by position and by name, drop-button menus, combo rows
// that run their action, and the errors of wrong arguments.

#include "RibbonTestSupport.h"

#include "ribbon/Factory.h"
#include "ribbon/FrameParts.h"
#include "ribbon/RibbonObjects.h"

#include "model/CustomIcons.h"

#include "../../vba/tests/EngineFixture.h"

#include "foundation/Utf.h"
#include "model/vba/VbaError.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace ribbon_test {

namespace {

// Ribbon controls as the application's factory makes them.
class CRibbonObjectsFactory : public Ribbon::CFactory {
public:
    // Make returns an owning temporary that lives until the return statement has finished, so the
    // control is still alive while Made is built from its raw pointer.
    Made<ImageButton> CreateImageButton() override { return Made<ImageButton>(Make<ribbon_test::ImageButton>().Get()); }
    Made<ComboBox> CreateComboBox() override { return Made<ComboBox>(Make<ribbon_test::ComboBox>().Get()); }
    Made<Button> CreateCommandButton() override { return Made<Button>(Make<CommandButton>().Get()); }
    Made<DropImageButton> CreateDropImageButton() override
    {
        return Made<DropImageButton>(Make<ribbon_test::DropImageButton>().Get());
    }
    // Columns, rows and separators are all handed out as Frame, and only the concrete class behind
    // the pointer tells them apart.
    Made<Frame> CreateGroupColumn() override { return Made<Frame>(Make<GroupColumn>().Get()); }
    Made<Frame> CreateGroupRow() override { return Made<Frame>(Make<GroupRow>().Get()); }
    Made<Label> CreateLabel() override { return Made<Label>(Make<ribbon_test::Label>().Get()); }
    Made<Frame> CreateSeparator() override { return Made<Frame>(Make<Separator>().Get()); }
    Made<UserForm> CreateTab() override { return Made<UserForm>(Make<Tab>().Get()); }
    Made<TextBox> CreateTextBox() override { return Made<TextBox>(Make<ribbon_test::TextBox>().Get()); }
};

// A ribbon with two tabs, Home and Data, as the global Ribbon of a book
// whose module is the code.
class CRibbonVba {
public:
    // The factory goes in before the first control is made. The host callback dereferences ribbon,
    // so the ribbon has to exist and hold its tabs before the fixture is built. Home is inserted
    // first and Data second, and the positions expected in the tests rest on that order.
    explicit CRibbonVba(const std::string& code)
    {
        Ribbon::CFactory::SetInstance(CstSharedPtr<Ribbon::CFactory>(new CRibbonObjectsFactory));
        ribbon = Ribbon::MakeRibbonArea();
        for (const char16_t* name : {u"Home", u"Data"}) {
            auto tab = Make<Tab>();
            tab->SetName(name);
            tab->SetCaption(name);
            ribbon->Insert(SharedPtr<Spreadsheet::Vba::Control>(tab.Get()));
        }
        fixture = std::make_unique<VbaTest::CEngineFixture>(
            VbaTest::ModuleList{{"Module1", code}}, [this](VbaTest::CTestHost& host) {
                host.globals.emplace_back(u"RIBBON", Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(
                                                         new Ribbon::VBE::CRibbon(*ribbon)));
            });
    }
    // The engine goes first, while the factory is still installed and the ribbon still exists,
    // because its RIBBON global was built on a reference to that ribbon. Only then is the factory
    // replaced by an empty pointer, so the next test starts without this one.
    ~CRibbonVba()
    {
        fixture.reset();
        Ribbon::CFactory::SetInstance(CstSharedPtr<Ribbon::CFactory>());
    }

    // The result is the text the program wrote with Out.Log: one line for each call, its values
    // separated by a space.
    std::string Run(const std::string& macro)
    {
        fixture->Run(macro);
        return fixture->Output();
    }

    // Declared before fixture, so it is destroyed after it; the global wrapper inside the engine
    // refers to this object.
    SharedPtr<M::MultiPage> ribbon;
    std::unique_ptr<VbaTest::CEngineFixture> fixture;
};

// Binary mode keeps line ends as they are stored, so the comparison is byte for byte. A file that
// cannot be opened gives an empty string.
std::string RibbonCorpusText(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

} // namespace

// The ribbon group of the VBA program corpus, each program on a fresh ribbon.
TEST(RibbonObjects, Corpus)
{
    const std::filesystem::path folder = std::filesystem::path(BRINDLE_VBA_CORPUS) / "ribbon";
    std::size_t programs = 0;
    // The directory is read in no fixed order, so no program may depend on what another left
    // behind; each gets its own CRibbonVba. A missing folder throws here and fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".bas")
            continue;
        ++programs;
        // The expected output lies beside the program under the same stem, so a program tabs.bas
        // would be compared with tabs.out.
        std::filesystem::path expected = entry.path();
        expected.replace_extension(".out");
        CRibbonVba vba(RibbonCorpusText(entry.path()));
        EXPECT_EQ(vba.Run("Main"), RibbonCorpusText(expected)) << entry.path().filename();
    }
    // Without this check a folder holding no programs would pass unnoticed.
    EXPECT_GT(programs, 0u);
}

// Tabs.Item and Index count from 1, while ActiveTab counts from 0: Data is the second tab, yet
// ActiveTab reads 1 after it is chosen by name. Giving the new tab Index 1 puts it before Home, so
// Tabs(1) is then Extra. After Remove its wrapper still answers, with Index 0 for no position.
TEST(RibbonObjects, TabsAreFoundByExactNameAndPosition)
{
    CRibbonVba vba("Sub Main()\n"
                   "    Ribbon.ActiveTab = 0\n"
                   "    Out.Log Ribbon.ActiveTab, Ribbon.Tabs.Item(1).Index, Ribbon.Tabs(\"Data\").Caption\n"
                   "    Ribbon.ActiveTab = \"Data\"\n"
                   "    Out.Log Ribbon.ActiveTab, Ribbon.Tabs.Count\n"
                   "    Set t = Ribbon.Tabs.Add\n"
                   "    t.Name = \"Extra\"\n"
                   "    t.Index = 1\n"
                   "    Out.Log Ribbon.Tabs(1).Name, t.Index, Ribbon.Tabs.Count\n"
                   "    t.Remove\n"
                   "    Out.Log Ribbon.Tabs.Count, t.Index\n"
                   "    On Error Resume Next\n"
                   "    Set x = Ribbon.Tabs.Item(\"home\")\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Ribbon.Tabs.Item()\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Ribbon.Tabs.Item(3)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Ribbon.Tabs(1).Index = 0\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Ribbon.ActiveTab = True\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Ribbon.ActiveTab = \"Nope\"\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Ribbon.Visible = 1\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "End Sub\n");
    // Err.Clear after each log keeps one statement's description from showing up under the next.
    // Lower-case "home" fails because tab names must match in case. Item(3) fails because two tabs
    // are left, and Index 0 because positions start at 1. ActiveTab tells a wrong type (True) from
    // an unknown name ("Nope").
    EXPECT_EQ(vba.Run("Main"), "0 1 Data\n"
                               "1 2\n"
                               "Extra 1 3\n"
                               "2 0\n"
                               "Tabs::Item: Invalid 1-st argument.\n"
                               "Tabs::Item: Wrong number of arguments. 1 expected.\n"
                               "Tabs::Item: Invalid 1-st argument.\n"
                               "Tab::Index: invalid argument\n"
                               "Ribbon::ActiveTab: Invalid Type\n"
                               "Ribbon::ActiveTab: Invalid Index\n"
                               "Ribbon::Visible: Invalid Type\n");
}

// Count covers direct children only: the tab holds one row, and the row holds the button and the
// column. Lookup by name goes deeper, finding Status along tab, row, column, label. Unlike tab
// names, control names match in any case, so "BOLD" finds Bold.
TEST(RibbonObjects, ControlsByPositionAndByNameDepthFirst)
{
    CRibbonVba vba("Sub Main()\n"
                   "    Set home = Ribbon.Tabs(\"Home\")\n"
                   "    Set row = home.AddRow\n"
                   "    row.Caption = \"Edit\"\n"
                   "    Set b = row.AddButton\n"
                   "    b.Name = \"Bold\"\n"
                   "    b.Caption = \"B\"\n"
                   "    Set c = row.AddColumn\n"
                   "    Set l = c.AddLabel\n"
                   "    l.Name = \"Status\"\n"
                   "    l.Caption = \"Ready\"\n"
                   "    Out.Log home.Controls.Count, row.Controls.Count, row.Controls(1).Caption\n"
                   "    Out.Log home.Controls(\"BOLD\").Caption, home.Controls.Item(\"status\").Caption\n"
                   "    On Error Resume Next\n"
                   "    Set x = home.Controls.Item(0)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = home.Controls.Item(\"missing\")\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = home.Controls.Item(1, 2)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    row.Caption = 5\n"
                   "    Out.Log Err.Description, row.Caption: Err.Clear\n"
                   "End Sub\n");
    // Position 0 and an unknown name give the same message, while a surplus argument has its own.
    // The last line logs the caption after the refused assignment, showing that the row still
    // reads Edit.
    EXPECT_EQ(vba.Run("Main"), "1 2 B\n"
                               "B Ready\n"
                               "Controls::Item: Invalid 1-st argument.\n"
                               "Controls::Item: Invalid 1-st argument.\n"
                               "Controls::Item: Invalid number of arguments\n"
                               "Row::Caption: Invalid type Edit\n");
}

// "Red" is stored as 255, red being the low byte of the colour, and "purple" ends as 0 without an
// error. Assigning True leaves the earlier 255 alone; no On Error is active at that point, so an
// error would have stopped the program there.
TEST(RibbonObjects, ButtonStateImagesAndColours)
{
    CRibbonVba vba("Sub Main()\n"
                   "    Set b = Ribbon.Tabs(1).AddRow.AddButton\n"
                   "    b.TextColor = \"Red\"\n"
                   "    Out.Log b.TextColor\n"
                   "    b.TextColor = \"purple\"\n"
                   "    Out.Log b.TextColor\n"
                   "    b.TextColor = 255\n"
                   "    b.TextColor = True\n"
                   "    Out.Log b.TextColor\n"
                   "    b.Pushed = True\n"
                   "    b.Toggle = True\n"
                   "    b.OnAction = \"Go\"\n"
                   "    b.Image = 15050\n"
                   "    b.Tooltip = \"Tip\"\n"
                   "    Out.Log b.Pushed, b.Toggle, b.OnAction, b.Tooltip\n"
                   "    On Error Resume Next\n"
                   "    b.Pushed = 1\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    b.Image = \"nope\"\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    b.ImageDisabled = True\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "End Sub\n");
    // Pushed does not take the number 1 for True. The image errors quote the refused argument as
    // text, which is why the Boolean appears as 'TRUE'.
    EXPECT_EQ(vba.Run("Main"), "255\n"
                               "0\n"
                               "255\n"
                               "True True Go Tip\n"
                               "Button::Pushed: Invalid argument.\n"
                               "Button::Image: Invalid image 'nope'\n"
                               "Button::ImageDisabled: Invalid image 'TRUE'\n");
    // Positions in the C++ model start at 0, so Item(0) is the tab that VBA calls Tabs(1). AddRow
    // put the new row at the end of the tab, and the button is the row's first child.
    auto* tab = Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(vba.ribbon->Item(0).Get());
    auto* row = Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(tab->Item(tab->Count() - 1).Get());
    auto* button = Spreadsheet::Cast::To<M::ImageButton>(row->Item(0).Get());
    ASSERT_NE(button, nullptr);
    // The refused assignment of "nope" came after 15050 was set, so this also shows that a failed
    // write keeps the former image.
    EXPECT_EQ(button->Image(), 15050u);
}

// Menu positions start at 0, unlike those of Tabs and Controls. The menu counts its command,
// separator and popup as 3, with Inner counted only by the popup, yet a lookup by tag reaches into
// the popup and ignores case. Adding "Zero" at 0 makes the rows Zero, One, so CurSel 1 shows One.
// Setting the text to "zero" then selects row 0 and shows the row's own spelling.
TEST(RibbonObjects, DropButtonMenusAndComboRows)
{
    CRibbonVba vba("Sub Main()\n"
                   "    Set row = Ribbon.Tabs(1).AddRow\n"
                   "    Set d = row.AddDropButton\n"
                   "    Set first = d.Menu.AddCommand\n"
                   "    first.Tag = \"Sort\"\n"
                   "    first.Caption = \"Sort\"\n"
                   "    d.Menu.AddSeparator\n"
                   "    Set p = d.Menu.AddPopup\n"
                   "    p.Tag = \"More\"\n"
                   "    Set ic = p.AddCommand\n"
                   "    ic.Tag = \"Inner\"\n"
                   "    Out.Log d.Menu.Count, d.Menu.Item(0).Caption, d.Menu(\"inner\").Tag, p.Count\n"
                   "    Set c = row.AddComboBox\n"
                   "    c.OnAction = \"Picked\"\n"
                   "    c.AddItem \"One\"\n"
                   "    c.AddItem \"Zero\", 0\n"
                   "    Out.Log c.Items.Count, c.Items.CurSel\n"
                   "    c.Items.CurSel = 1\n"
                   "    Out.Log c.Items.CurSel, c.Text\n"
                   "    c.Text = \"zero\"\n"
                   "    Out.Log c.Items.CurSel, c.Text\n"
                   "    On Error Resume Next\n"
                   "    Set x = d.Menu.Item(3)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = p.Item()\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    first.OnAction = 5\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    c.Text = True\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    c.Items.Clear\n"
                   "    Out.Log c.Items.Count, c.Items.CurSel\n"
                   "End Sub\n");
    // CurSel is -1 while no row is selected: before the first choice, and again once Clear has
    // removed the rows. With three entries, index 3 is the first one past the end of the menu.
    EXPECT_EQ(vba.Run("Main"), "3 Sort Inner 1\n"
                               "2 -1\n"
                               "1 One\n"
                               "0 Zero\n"
                               "DropButton::Item( 3 ) invalid index.\n"
                               "DropButton::Popup::Item: Invalid number of arguments\n"
                               "DropButton::Command::OnAction: Invalid Type\n"
                               "ComboBox::Text: Invalid Type\n"
                               "0 -1\n");
    const auto& runs = vba.fixture->application->runs;
    // Stops the test when nothing was recorded, since front() on an empty vector is undefined.
    // Only the first run is compared, so further selections may add entries.
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), u"Picked/0") << "a new selection runs the combo's action";
}

// The two variables hold different objects, so Is gives False. The caption set through one is read
// through the other, because the state lives in the control and not in the wrapper.
TEST(RibbonObjects, EveryReadMakesANewWrapperOfTheSameControl)
{
    CRibbonVba vba("Sub Main()\n"
                   "    Set a = Ribbon.Tabs(1)\n"
                   "    Set b = Ribbon.Tabs(1)\n"
                   "    a.Caption = \"Start\"\n"
                   "    Out.Log a Is b, b.Caption\n"
                   "End Sub\n");
    EXPECT_EQ(vba.Run("Main"), "False Start\n");
}

} // namespace ribbon_test

namespace ribbon_test {

// Every member of the wrappers with hostile arguments in a seeded order:
// each call ends in a result or a VBA run-time error.
TEST(RibbonObjects, HostileArgumentsEndInAnErrorOrAResult)
{
    // The macro stays empty and is never run; the object is needed only for its ribbon, factory
    // and engine. The calls below go to the wrappers directly from C++.
    CRibbonVba vba("Sub Main()\nEnd Sub\n");
    // 2147483648 is one above the largest signed 32-bit integer and 1E300 is far beyond it, so
    // conversions to an index meet values that do not fit. Names come in both cases, and an error
    // variant is included.
    std::vector<_st_variant> values{0, -1, 1, 2147483648.0, 1E300, u"", u"Home", u"home", u"red", u"true",
                                    _st_variant(), true, false, _st_variant::Error(7)};
    _st_variant nothing;
    nothing.SetObject(nullptr, false);
    values.push_back(nothing);
    // The names belong to different kinds of wrapper and are tried on whichever object the walk
    // has reached, so names that the object lacks are tested as well.
    static const char16_t* const members[] = {
        u"Tabs", u"ActiveTab", u"Visible", u"Add", u"Clear", u"Item", u"Count", u"Enabled", u"Font", u"Name",
        u"TextColor", u"Tooltip", u"AddButton", u"AddComboBox", u"AddCommandButton", u"AddDropButton", u"AddLabel",
        u"AddSeparator", u"AddTextBox", u"Controls", u"AddColumn", u"AddRow", u"Remove", u"Caption", u"Index",
        u"OnActivate", u"OnAction", u"Pushed", u"Toggle", u"Image", u"ImageDisabled", u"Menu", u"AddCommand",
        u"AddPopup", u"Tag", u"OnUpdate", u"AddItem", u"Items", u"Text", u"Width", u"CurSel", u"Prompt"};
    // The standard fixes the sequence of mt19937 for a given seed, and plain remainders are used
    // in place of library distributions, so a failing round can be repeated.
    std::mt19937 random(8989);
    int errors = 0;
    // Each round gets a new top wrapper but the same ribbon underneath, so tabs and controls added
    // or removed in one round are met by the later ones.
    for (int round = 0; round < 1500; ++round) {
        _st_variant holder;
        holder.SetObject(new Ribbon::VBE::CRibbon(*vba.ribbon), false);
        // Walk down a few members that hand out objects.
        for (unsigned depth = random() % 5; depth > 0; --depth) {
            _st_variant next;
            VBE::CVbObject* object = VBE::VbObjectOf(holder);
            const char16_t* member = members[random() % std::size(members)];
            _st_variant index = values[random() % values.size()];
            VBE::CArguments one;
            if (random() % 2)
                one.Add(&index);
            try {
                // A name that Invoke does not handle is tried as a property, so the walk can pass
                // through methods and properties alike.
                if (!object->Invoke(member, one, next))
                    object->GetProperty(member, next);
            } catch (const Spreadsheet::Vba::Error&) {
                ++errors;
            }
            // holder moves on only when the step gave an object, so it still holds a usable one
            // when the walk ends early.
            if (!VBE::VbObjectOf(next))
                break;
            holder = next;
        }
        VBE::CVbObject* object = VBE::VbObjectOf(holder);
        const char16_t* member = members[random() % std::size(members)];
        // Sized before the loop because the list is given the address of each element; growing the
        // vector later would move them.
        std::vector<_st_variant> arguments(random() % 3);
        VBE::CArguments list;
        for (_st_variant& argument : arguments) {
            argument = values[random() % values.size()];
            list.Add(&argument);
        }
        _st_variant result;
        try {
            // Call, read and write are chosen without regard to what the member is, so methods are
            // also assigned to and properties also called.
            switch (random() % 3) {
            case 0: object->Invoke(member, list, result); break;
            case 1: object->GetProperty(member, result); break;
            default: object->SetProperty(member, values[random() % values.size()]);
            }
        } catch (const Spreadsheet::Vba::Error& error) {
            ++errors;
            // Errors in the walk are only counted, but here the number must be 95 too. No other
            // exception type is caught, so one that escapes fails the test.
            EXPECT_EQ(error.number, 95) << Utils::ToUtf8(error.message);
        }
    }
    // Proves that the arguments did reach the error paths; a run in which no call was refused
    // would show nothing.
    EXPECT_GT(errors, 0);
}

} // namespace ribbon_test
