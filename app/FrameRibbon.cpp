// The main frame's ribbon: the application's tabs and the commands of their
// buttons, and the states that follow the attached book.

#include "app/Frame.h"

#include "app/Application.h"
#include "app/Window.h"

#include "foundation/CharCase.h"
#include "controls/Control.h"
#include "controls/PopupWindows.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Factory.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Sheet.h"
#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/SheetViews.h"
#include "platform/SystemColors.h"
#include "print/PreviewControl.h"
#include "views/DatasheetView.h"
#include "ribbon/Factory.h"
#include "workbook/extractors/Selection.h"
#include "ribbon/FrameParts.h"
#include "tools/PrintPreviewSheets.h"

namespace Quillan {

namespace {

namespace M = Spreadsheet::Vba::Controls;

// One row of the button table. The name does the work: OnControlCommand compares it to choose the
// action and RibbonControl searches by it, so renaming a button here without changing the branch
// there leaves it without an effect.
struct RibbonButtonDesign {
    const char16_t* name;
    const char16_t* caption;
    const char16_t* tooltip;
    std::uint32_t image;
    std::uint32_t imageDisabled; // 0: none of its own
};

constexpr unsigned kKeyEscape = 27;
constexpr unsigned kKeyP = 0x50;

constexpr RibbonButtonDesign kOpen{u"RB.Open", u"Open ...", u"Open saved document from disk", 15090, 0};
constexpr RibbonButtonDesign kSave{u"RB.Save", u"Save ...", u"Save your changes on disk", 15091, 15110};
constexpr RibbonButtonDesign kSaveAs{u"RB.SaveAs", u"Save As ...", u"Save your changes on disk in the new file", 15111,
                                   15112};
constexpr RibbonButtonDesign kAbout{u"RB.About", u"About", u"Display version information and copyright", 15010, 0};
constexpr RibbonButtonDesign kCalculate{u"RB.Calculate", u"Calculate", u"Recalculate formulas in the workbook", 15011,
                                      0};
constexpr RibbonButtonDesign kEvaluate{u"RB.EvaluateFormula", u"Evaluate\nFormula", u"Evaluate Formula", 15107, 0};
constexpr RibbonButtonDesign kFind{u"RB.Find", u"Find &\nReplace", u"", 15175, 15175};
constexpr RibbonButtonDesign kGoTo{u"RB.GoTo", u"Go to ...", u"", 15012, 15116};
constexpr RibbonButtonDesign kCondFmt{u"RB.CondFmt", u"Conditional\nFormatting",
                                    u"Explore all conditional formatting items", 15139, 0};

// Makes a button from its design but does not connect it: clicks reach the frame only after
// BuildRibbon passes the button through its listen helper. The disabled picture is set only for a
// number other than 0.
Spreadsheet::SharedPtr<M::ImageButton> MakeRibbonButton(const RibbonButtonDesign& design)
{
    auto button = ::Ribbon::CFactory::Instance().CreateImageButton();
    button->SetImage(design.image);
    button->SetName(design.name);
    button->SetControlTipText(design.tooltip);
    button->SetCaption(design.caption);
    if (design.imageDisabled)
        button->SetImageDisabled(design.imageDisabled);
    return button;
}

// The name also goes in as the tag. OnActiveTabChanged and OnKeyDown recognise pages by this name,
// "Tab.Print" and "Tab.Home" among them, so the caption can change freely and the name cannot.
Spreadsheet::SharedPtr<M::UserForm> MakeTab(const char16_t* caption, const char16_t* name)
{
    auto tab = ::Ribbon::CFactory::Instance().CreateTab();
    tab->SetCaption(caption);
    tab->SetName(name);
    tab->SetTag(name);
    return tab;
}

} // namespace

// Works in three steps: make and connect the controls, fill the five tabs, then insert the tabs
// into the ribbon. The members set on the way (m_save, m_saveAs, m_calcMode, m_formatGroup) are
// used later by other methods, and UpdateCommands at the end needs the first three.
void CFrame::BuildRibbon(MultiPage& ribbon)
{
    ::Ribbon::CFactory& factory = ::Ribbon::CFactory::Instance();
    // Puts the button in m_ribbonControls, where RibbonControl looks, and subscribes the frame to
    // its events. It returns the same button, so making, connecting and storing fit in one
    // expression.
    auto listen = [this](const Spreadsheet::SharedPtr<M::ImageButton>& button) {
        m_ribbonControls.emplace_back(button.Get());
        CFormImpl::Subscribe(&button->Sender(), true);
        return button;
    };
    auto open = listen(MakeRibbonButton(kOpen));
    m_save = listen(MakeRibbonButton(kSave));
    m_saveAs = listen(MakeRibbonButton(kSaveAs));
    auto about = listen(MakeRibbonButton(kAbout));
    auto calculate = listen(MakeRibbonButton(kCalculate));
    listen(MakeRibbonButton(kEvaluate));
    auto find = listen(MakeRibbonButton(kFind));
    auto goTo = listen(MakeRibbonButton(kGoTo));
    listen(MakeRibbonButton(kCondFmt));

    auto modeLabel = factory.CreateLabel();
    modeLabel->SetCaption(u"Calculation Mode:");
    m_calcMode = factory.CreateComboBox();
    m_calcMode->SetName(u"RB.CalcMode");
    m_calcMode->SetWidth(1600);
    // The row order is a contract: row 0 is Manual and row 1 Automatic, both in UpdateCommands,
    // which turns a mode into a row, and in OnCalcModeChosen, which turns a row into a mode.
    // Change all three together.
    for (const char16_t* item : {u"Manual", u"Automatic"})
        m_calcMode->Rows()->Insert(
            Spreadsheet::SharedPtr<M::ListItem>::Adopt(new M::ListItem(_st_variant(std::u16string(item)))));
    m_ribbonControls.emplace_back(m_calcMode.Get());
    CFormImpl::Subscribe(&m_calcMode->Sender(), true);

    auto home = MakeTab(u"Home", u"Tab.Home");
    // The formatting bar's site fills this group once its view exists.
    m_formatGroup = factory.CreateGroupRow();
    home->Insert(m_formatGroup);
    home->Insert(find);

    auto file = MakeTab(u"File", u"Tab.File");
    file->Insert(open);
    file->Insert(m_save);
    file->Insert(m_saveAs);

    auto print = MakeTab(u"Print", u"Tab.Print");
    auto printGroup = factory.CreateGroupRow();
    print->Insert(printGroup);
    m_printBar.Setup(*printGroup);
    m_printBar.runSelectSheets = Tools::RunSelectSheets;

    auto tools = MakeTab(u"Tools", u"Tab.Tools");
    tools->Insert(calculate);
    tools->Insert(factory.CreateSeparator());
    auto mode = factory.CreateGroupColumn();
    mode->Insert(modeLabel);
    mode->Insert(m_calcMode);
    tools->Insert(mode);
    tools->Insert(factory.CreateSeparator());
    tools->Insert(goTo);

    auto help = MakeTab(u"Help", u"Tab.Help");
    help->Insert(about);

    // Home has to stay first: Escape in the print preview goes back by selecting index 0.
    for (const auto& tab : {home, file, print, tools, help})
        ribbon.Insert(tab);
    ribbon.SetVisible(ribbon.Count() > 0);
    // Sets the first enabled states and the calculation mode, so it has to come after the controls
    // are made.
    UpdateCommands();
}

// Takes the first control whose name matches without regard to case, or null when there is none.
// The pointer is borrowed from m_ribbonControls; the caller does not own it.
Spreadsheet::Vba::Control* CFrame::RibbonControl(const std::u16string& name) const
{
    for (const auto& control : m_ribbonControls)
        if (control && Utils::EqualsNoCase(control->Name(), name))
            return control.Get();
    return nullptr;
}

void CFrame::OnButtonClick(const std::u16string& name) { OnControlCommand(name); }

// Compares the name with each known command in turn, ignoring case; a name that matches none does
// nothing. Each branch checks what it needs, as the application, the window and the book can each
// be absent.
void CFrame::OnControlCommand(const std::u16string& name)
{
    auto is = [&name](const char16_t* command) { return Utils::EqualsNoCase(name, command); };
    // Null when there is no application yet or it is of another class; About, Open, Save and Save
    // As then do nothing.
    auto* application = dynamic_cast<CApplication*>(Spreadsheet::Application::Existing());
    Spreadsheet::Book* book = m_window ? m_window->GetBook() : nullptr;
    if (is(u"RB.About")) {
        if (application)
            application->ExecuteShellCommand(u"About");
    } else if (is(u"RB.Calculate")) {
        if (book)
            book->Calculate(false, Spreadsheet::Book::NoSheet);
    } else if (is(u"RB.Open") || is(u"RB.Save") || is(u"RB.SaveAs")) {
        // One branch for three buttons: RB.Open runs OpenData, RB.Save runs SaveData, and what
        // remains, RB.SaveAs, runs SaveDataAs. The frame's window goes along as the argument.
        if (application)
            application->ExecuteShellCommand(is(u"RB.Open") ? u"OpenData" : is(u"RB.Save") ? u"SaveData" : u"SaveDataAs",
                                             m_window.Get());
    } else if (is(u"RB.Find")) {
        if (m_window)
            ShowFindReplace(false);
    } else if (is(u"RB.GoTo")) {
        // No check for a window here: ShowGoTo makes its own, and ShowCondFmtExplorer below
        // likewise looks for the book itself.
        ShowGoTo();
    } else if (is(u"RB.CondFmt")) {
        ShowCondFmtExplorer();
    } else if (is(u"RB.EvaluateFormula")) {
        // The active cell of the window's worksheet.
        const _st_ref active = m_window ? SpreadsheetExtractors::ActiveCellOfWindow(*m_window) : _st_ref();
        // The inspector takes a single cell, so only the first row and column of the range are
        // passed on: a range B2:C3 would give B2.
        if (book && active.IsArea() && active.range.IsValid())
            ShowCalcInspector(book, _st_ref(active.sheet, active.range.first.row, active.range.first.column));
    }
}

// Switches the client area between the sheet views and the print preview. Entering hides the
// frame's own controls, gives the preview the active sheet and shows it; leaving hides the preview
// and lets LayoutClient bring the rest back.
void CFrame::ShowPrintPreview(bool on)
{
    m_printPreview = on;
    // Does nothing when leaving, so the calls below can run in both directions. Empty pointers are
    // accepted too, as not every bar, splitter or view need exist.
    auto hide = [on](Spreadsheet::Vba::ControlData* control) {
        if (control && on)
            control->SetVisible(false);
    };
    // Leaving, the layout shows again what the window's settings show.
    hide(m_tabs.Get());
    hide(m_formulaBar.Get());
    for (const auto& bar : m_bars)
        hide(bar.Get());
    for (const auto& splitter : m_splitters)
        hide(splitter.Get());
    for (const auto& view : m_views)
        hide(view.Get());
    Spreadsheet::Book* book = m_window ? m_window->GetBook() : nullptr;
    // The print bar holds the book only while the preview is on.
    m_printBar.SetBook(on ? book : nullptr);
    // The preview is made the first time it is wanted and then kept, so later switches only change
    // its source and visibility.
    if (on && !m_preview) {
        Spreadsheet::Vba::Control* made = Spreadsheet::Application::Instance().GetFactory().CreateControl(1020);
        auto control = Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>::Adopt(made);
        // If the factory's control is not a print preview, the cast gives null, m_preview stays
        // empty and the method ends at the check below.
        m_preview = Spreadsheet::SharedPtr<M::PrintPreview>(dynamic_cast<M::PrintPreview*>(control.Get()));
        if (m_preview) {
            m_preview->SetName(u"PrintPreview");
            // Kept hidden until its source, colour and options are set below.
            m_preview->SetVisible(false);
        }
    }
    if (!m_preview)
        return;
    if (on) {
        // Read again on each entry, so the preview follows whichever sheet is active at that
        // moment; with no active sheet the source is cleared.
        Spreadsheet::Sheet* sheet = m_window ? m_window->ActiveSheet() : nullptr;
        m_preview->SetSource(sheet ? Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(sheet).Get()
                                   : nullptr);
        m_preview->SetBackColor(Platform::GetSystemColor(Platform::kColorButtonFace));
        // Made once and kept by the frame, so the same options object serves each later preview.
        if (!m_printOptions)
            m_printOptions = Spreadsheet::MakeShared<Spreadsheet::Print::Options>(true);
        m_preview->SetOptions(m_printOptions.Get());
    }
    m_preview->SetVisible(on);
    if (GetWindow()) {
        // Start has to come before ControlOf, which can find the preview's control only once the
        // host has made it.
        Start(); // the host makes the preview's control
        m_printBar.SetPreview(dynamic_cast<PrintLib::CPreviewControl*>(ControlOf(m_preview.Get())));
    }
    LayoutClient();
}

// Tells three cases apart. Going to Print turns the preview on, going from Print to another tab
// turns it off, and a change such as Home to Tools, with no preview on, skips the switch and its
// layout.
void CFrame::OnActiveTabChanged(Spreadsheet::Vba::Control& page)
{
    const bool print = Utils::EqualsNoCase(page.Name(), u"Tab.Print");
    if (print || m_printPreview)
        ShowPrintPreview(print);
    // The Home tab's views may be new: the formatting bar takes them again.
    if (Utils::EqualsNoCase(page.Name(), u"Tab.Home"))
        BindFormatBar(m_barSite.SheetView());
}

// The order sets who wins: first a key assigned in the book's project, then the tool keys, then
// the ribbon's keys, and last the base class. A procedure assigned to Ctrl+F therefore runs
// instead of opening Find.
void CFrame::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    if (OnAssignedKey(key, flags) || OnToolKey(key))
        return;
    MultiPage* ribbon = GetRibbon().Get();
    // Ctrl+P selects the Print tab by its name, so the tab's position does not matter. With the
    // preview already on, the key goes on to the base class.
    if (ribbon && !m_printPreview && key == kKeyP && VirtualControls::IsCtrlDown()) {
        for (std::uint32_t i = 0; i < ribbon->Count(); ++i)
            if (Utils::EqualsNoCase(ribbon->Item(i)->Name(), u"Tab.Print"))
                ribbon->SetSelectedIndex(i);
        return;
    }
    // Escape leaves the preview only when no drop-down window is open; otherwise the base class
    // gets the key.
    if (ribbon && m_printPreview && key == kKeyEscape && !(CurrentDropDown() && CurrentDropDown()->HasHandle())) {
        ribbon->SetSelectedIndex(0);
        FocusMainView();
        return;
    }
    ::Ribbon::CFrame<VirtualForm::CFormImpl>::OnKeyDown(key, repeat, flags);
}

// Brings the ribbon in line with the attached book. Both save buttons are enabled only for a
// modified book, and without a book they are disabled.
void CFrame::UpdateCommands()
{
    Spreadsheet::Book* book = m_window ? m_window->GetBook() : nullptr;
    const bool modified = book && book->IsModified();
    if (m_save)
        m_save->SetEnabled(modified);
    if (m_saveAs)
        m_saveAs->SetEnabled(modified);
    if (!m_calcMode || !m_calcMode->Rows())
        return;
    const std::int32_t mode =
        book ? book->GetCalculationProperties().Calculation() : Spreadsheet::CalculationProperties::Manual;
    // Turns the mode into a row of the list: Manual 0, Automatic 1. Any other mode gives 2, one
    // past the two rows that BuildRibbon inserts.
    const std::uint32_t index = mode == Spreadsheet::CalculationProperties::Manual      ? 0
                                : mode == Spreadsheet::CalculationProperties::Automatic ? 1
                                                                                        : 2;
    // While this is set, OnCalcModeChosen returns at once. Otherwise selecting the row from code
    // could be taken for the user's choice and written back to the book.
    m_updatingCommands = true;
    m_calcMode->Rows()->SetListIndex(index);
    m_updatingCommands = false;
}

// The way back from UpdateCommands: the chosen row becomes the book's calculation mode.
void CFrame::OnCalcModeChosen()
{
    Spreadsheet::Book* book = m_window ? m_window->GetBook() : nullptr;
    if (m_updatingCommands || !book || !m_calcMode->Rows())
        return;
    constexpr std::int32_t kModes[] = {Spreadsheet::CalculationProperties::Manual,
                                       Spreadsheet::CalculationProperties::Automatic, 2};
    const std::uint32_t index = m_calcMode->Rows()->ListIndex();
    // Keeps the lookup inside the table. The index is unsigned, so a -1 stored in it would read as
    // 4294967295 and be turned away as well.
    if (index < 3)
        book->GetCalculationProperties().SetCalculation(kModes[index]);
}

} // namespace Quillan
