/*
 * Builds the start-up menus as trees of controls, all made by the factory passed in. NewBar makes
 * a bar, AddPopup hangs a submenu on it and returns that submenu, and AddItems fills it from a
 * table of captions and tags. Entries appear in the order they are added. BuildClassicBar empties
 * the collection first while BuildContextBars only appends, so the classic bar has to be built
 * first if both are to remain.
 */
#include "model/DefaultCommandBars.h"

#include "foundation/Assert.h"
#include "model/MenuBars.h"
#include "model/MenuCommands.h"
#include "model/MenuControlFactory.h"
#include "model/MenuControlParent.h"

#include <initializer_list>

namespace Spreadsheet::Menu {

namespace {

// One entry of a menu: a command (caption and tag), a separator (both empty)
// or a popup (a caption, no tag, filled by its own function).
void AddCommand(ControlParent& parent, ControlFactory& factory, std::u16string_view caption, std::u16string_view tag)
{
    SharedPtr<Control> command = factory.CreateMenuControl(KindCommand);
    Utils::Assert(command.Get() != nullptr, u"BuildBars: Command was not created");
    command->SetCaption(caption);
    command->SetTag(tag);
    parent.GetControls().Add(std::move(command));
}

void AddSeparator(ControlParent& parent, ControlFactory& factory)
{
    SharedPtr<Control> separator = factory.CreateMenuControl(KindSeparator);
    Utils::Assert(separator.Get() != nullptr, u"BuildBars: Separator was not created");
    parent.GetControls().Add(std::move(separator));
}

// The returned reference is what the caller fills next. It outlives the move of the pointer below
// because the parent's control list then holds the popup.
ControlParent& AddPopup(ControlParent& parent, ControlFactory& factory, std::u16string_view caption,
                        std::u16string_view tag = {})
{
    SharedPtr<Control> control = factory.CreateMenuControl(KindPopup);
    // A control that is not a ControlParent gives null here, so the assertion covers a wrong type
    // as well as a failed creation.
    auto* popup = Cast::To<ControlParent>(control.Get());
    Utils::Assert(popup != nullptr, u"BuildBars: Popup was not created");
    popup->SetCaption(caption);
    popup->SetTag(tag);
    parent.GetControls().Add(std::move(control));
    return *popup;
}

struct Item {
    std::u16string_view caption; // empty for a separator
    std::u16string_view tag;
};

void AddItems(ControlParent& parent, ControlFactory& factory, std::initializer_list<Item> items)
{
    for (const Item& item : items) {
        // The caption alone decides: an item with a tag but no caption would become a separator
        // and its tag would be dropped.
        if (item.caption.empty())
            AddSeparator(parent, factory);
        else
            AddCommand(parent, factory, item.caption, item.tag);
    }
}

constexpr Item Sep{};

SharedPtr<Bar> NewBar(ControlFactory& factory, std::u16string_view name)
{
    SharedPtr<Bar> bar = factory.CreateBar();
    Utils::Assert(bar.Get() != nullptr, u"BuildBars: Bar was not created");
    bar->SetName(name);
    return bar;
}

} // namespace

void BuildClassicBar(Bars& bars, ControlFactory& factory)
{
    namespace C = Commands;
    bars.Clear();
    SharedPtr<Bar> bar = NewBar(factory, u"Worksheet Menu Bar");

    ControlParent& file = AddPopup(*bar, factory, u"File");
    AddItems(file, factory,
             {{u"Open ...", C::FileOpen}, Sep, {u"Save", C::FileSave}, {u"Save As ...", C::FileSaveAs}, Sep,
              {u"Import ...", C::FileImport}, {u"Export ...", C::FileExportAs}, Sep});
    // File is filled in two calls so that Options lands between them. The first call adds eight
    // entries, separators included, Options becomes the ninth, and the second call adds five more,
    // which makes fourteen.
    ControlParent& options = AddPopup(file, factory, u"Options");
    AddItems(options, factory,
             {{u"Display Grid Lines", C::OptionsShowGridLines}, {u"Display Headers", C::OptionsShowHeaders}});
    ControlParent& calculation = AddPopup(options, factory, u"Calculation");
    AddItems(calculation, factory,
             {{u"Automatic", C::OptionsCalculationAutomatic}, {u"Manual", C::OptionsCalculationManual}});
    AddItems(file, factory,
             {Sep, {u"Print Preview", C::FilePrintPreview}, {u"Print", C::FilePrint}, Sep, {u"Exit", C::FileExit}});

    ControlParent& view = AddPopup(*bar, factory, u"View");
    AddItems(view, factory, {{u"New Window", C::ViewNewWindow}});

    ControlParent& tools = AddPopup(*bar, factory, u"Tools");
    AddItems(tools, factory,
             {{u"Recalculate", C::ToolsCalculate}, Sep, {u"Calculation Inspector", C::ToolsCalculationInspector},
              {u"Formula Collector", C::ToolsFormulaCollector}, {u"Raw Formulas", C::ToolsFormulas},
              {u"Dependencies", C::ToolsDependencies}, {u"Structure", C::ToolsStructure}, Sep,
              {u"Console", C::ToolsConsole}, Sep, {u"Macros", C::ToolsMacros}, Sep,
              {u"Subscriptions", C::ToolsSubscriptions}});

    // About sits directly on the bar as a command, with no popup around it.
    AddCommand(*bar, factory, u"About", C::HelpAbout);
    bars.Insert(std::move(bar));
}

void BuildContextBars(Bars& bars, ControlFactory& factory)
{
    namespace C = Commands;
    struct ContextBar {
        std::u16string_view name;
        // An initializer_list does not own its items. They live as long as contextBars because
        // that array is brace-initialized in place; a ContextBar copied to outlive it would refer
        // to destroyed items.
        std::initializer_list<Item> items;
    };
    const ContextBar contextBars[] = {
        {u"CalcInspector", {{u"GoTo ...", C::CalcInspectorGoTo}}},
        {u"Cell",
         {{u"Cut", C::CellCut}, {u"Copy", C::CellCopy}, {u"Paste", C::CellPaste}, Sep,
          {u"Clear Contents", C::CellClearContents}}},
        {u"TextBox",
         {{u"Cut", C::TextBoxCut}, {u"Copy", C::TextBoxCopy}, {u"Paste", C::TextBoxPaste}, Sep,
          {u"Delete", C::TextBoxDelete}, Sep, {u"Select All", C::TextBoxSelectAll}}},
    };
    for (const ContextBar& context : contextBars) {
        SharedPtr<Bar> bar = NewBar(factory, context.name);
        bar->SetVisible(false);
        // The bar's name also serves as the popup's caption and tag. The commands therefore sit
        // one level below the bar: the bar "Cell" holds one popup "Cell", which holds four
        // commands and a separator.
        ControlParent& popup = AddPopup(*bar, factory, context.name, context.name);
        AddItems(popup, factory, context.items);
        bars.Insert(std::move(bar));
    }
}

} // namespace Spreadsheet::Menu
