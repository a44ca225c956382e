// The program's own menu bars after the model's classic one: a second
// "Worksheet Menu Bar" whose File menu works with data files, and the empty
// "Standard" and "Formatting" bars.

#include "app/StartUp.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/DefaultCommandBars.h"
#include "model/Factory.h"
#include "model/MenuBars.h"
#include "model/MenuCommands.h"
#include "model/MenuControlFactory.h"
#include "model/MenuControlParent.h"

#include <initializer_list>

namespace Quillan {

namespace {

namespace Menu = Spreadsheet::Menu;

// Both members are views that copy nothing, so the text behind them must outlive the item.
struct BarItem {
    std::u16string_view caption; // empty for a separator
    std::u16string_view tag;
};

// Appends the items to the parent in list order. A separator gets neither caption nor tag.
void AddBarItems(Menu::ControlParent& parent, Menu::ControlFactory& factory, std::initializer_list<BarItem> items)
{
    for (const BarItem& item : items) {
        Spreadsheet::SharedPtr<Menu::Control> control =
            factory.CreateMenuControl(item.caption.empty() ? Menu::KindSeparator : Menu::KindCommand);
        Utils::Assert(control.Get() != nullptr, u"BuildBars: Command was not created");
        if (!item.caption.empty()) {
            control->SetCaption(item.caption);
            control->SetTag(item.tag);
        }
        // The caption and tag are set before this, since the move gives the control away.
        parent.GetControls().Add(std::move(control));
    }
}

// Adds a captioned popup to the parent and returns it for filling. The parent's list owns it from
// then on, so the reference holds only while the popup stays there.
Menu::ControlParent& AddBarPopup(Menu::ControlParent& parent, Menu::ControlFactory& factory,
                                 std::u16string_view caption)
{
    Spreadsheet::SharedPtr<Menu::Control> control = factory.CreateMenuControl(Menu::KindPopup);
    // The raw pointer is taken before the move below empties the shared one; the object itself
    // stays where it is, so the pointer can still be returned.
    auto* popup = Spreadsheet::Cast::To<Menu::ControlParent>(control.Get());
    Utils::Assert(popup != nullptr, u"BuildBars: Popup was not created");
    popup->SetCaption(caption);
    parent.GetControls().Add(std::move(control));
    return *popup;
}

Spreadsheet::SharedPtr<Menu::Bar> NewMenuBar(Menu::ControlFactory& factory, std::u16string_view name)
{
    Spreadsheet::SharedPtr<Menu::Bar> bar = factory.CreateBar();
    Utils::Assert(bar.Get() != nullptr, u"BuildBars: Bar was not created");
    bar->SetName(name);
    return bar;
}

} // namespace

// Adds the classic bar first, then the program's own three, so their order in the collection
// follows the order of the calls here.
void CQuillanApp::CreateCommandBars()
{
    namespace C = Menu::Commands;
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    Menu::Bars& bars = application.GetCommandBars();
    Menu::ControlFactory& factory = application.GetFactory();
    Menu::BuildClassicBar(bars, factory);

    Spreadsheet::SharedPtr<Menu::Bar> bar = NewMenuBar(factory, u"Worksheet Menu Bar");
    // AddBarPopup runs first and its result is the parent to fill. Each empty pair of braces
    // becomes a separator, so File gets nine entries: six commands and three separators.
    AddBarItems(AddBarPopup(*bar, factory, u"File"), factory,
                {{u"Open ...", C::FileImport},
                 {},
                 {u"Save", C::FileExport},
                 {u"Save As ...", C::FileExportAs},
                 {},
                 {u"Print Preview", C::FilePrintPreview},
                 {u"Print", C::FilePrint},
                 {},
                 {u"Exit", C::FileExit}});
    AddBarItems(AddBarPopup(*bar, factory, u"View"), factory, {{u"New Window", C::ViewNewWindow}});
    AddBarItems(AddBarPopup(*bar, factory, u"Help"), factory, {{u"About", C::HelpAbout}});
    // The bar is handed over only once its three popups are in place; the local pointer must not
    // be used after the move.
    bars.Insert(std::move(bar));
    // These two bars get a name and no controls.
    bars.Insert(NewMenuBar(factory, u"Standard"));
    bars.Insert(NewMenuBar(factory, u"Formatting"));
}

} // namespace Quillan
