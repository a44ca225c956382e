/*
 * Shows a book's conditional formats as a tree of sheets, the ranges formatted on each, and the
 * rules of each range, with a popup command that applies one range's formats. Setting a book
 * subscribes to its events and rebuilds the tree; a removed sheet rebuilds it again, and closing
 * the book empties it. Range and rule rows keep pointers to model objects, so a command first
 * looks the selected pointer up in the book before using it. The popup and the command both depend
 * on the row's depth in the tree, so the three levels must stay as they are.
 */
#include "tools/ToolWindowCondFmtExplorer.h"

#include "controls/DialogHelpers.h"
#include "foundation/CharCase.h"
#include "foundation/ObjectEvent.h"
#include "foundation/Units.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/ConditionalFormatVisitor.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Factory.h"
#include "model/MenuBars.h"
#include "model/MenuControlParent.h"
#include "model/ModelEventTypes.h"
#include "model/Sheets.h"
#include "model/vba/Tree.h"
#include "platform/DisplayInfo.h"
#include "workbook/ConditionalFormatEval.h"

namespace Tools {

namespace {

namespace CF = Spreadsheet::ConditionalFormatting;
namespace M = Spreadsheet::Vba::Controls;

// One string serves as the bar's name and lookup key and as the popup's name, caption and tag.
constexpr char16_t kExplorerBar[] = u"CondFmt.Explorer";
// The tag set on the menu command and compared in OnCommand; the two must stay equal.
constexpr char16_t kExplorerApply[] = u"Menu.Apply";

std::u16string ExplorerNumber(std::int64_t value) { return Utils::DecodeUtf8(std::to_string(value)); }

// A null formula gives empty text. Only one leading "=" is dropped, so "=A1>5" becomes "A1>5".
std::u16string ExplorerFormulaText(const Spreadsheet::Book&, const Spreadsheet::Expression* formula)
{
    if (!formula)
        return {};
    std::u16string text = formula->FormulaText();
    // The rule's formulas are shown as typed in the rule, without "=".
    if (!text.empty() && text.front() == u'=')
        text.erase(0, 1);
    return text;
}

// A popup of the explorer's bar, or a new one of the same content.
Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup> MakeExplorerPopup(Spreadsheet::Menu::ControlFactory& factory)
{
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> control =
        factory.CreateMenuControl(Spreadsheet::Menu::KindPopup);
    // The cast result is null when the factory made no popup, and the null is passed on: no bar is
    // then added and no popup is shown. A failed "Apply" command, by contrast, only leaves the
    // popup without it.
    auto* popup = Spreadsheet::Cast::To<Spreadsheet::Menu::Popup>(control.Get());
    if (!popup)
        return nullptr;
    popup->SetName(kExplorerBar);
    popup->SetCaption(kExplorerBar);
    popup->SetTag(kExplorerBar);
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> apply =
        factory.CreateMenuControl(Spreadsheet::Menu::KindCommand);
    if (apply) {
        apply->SetName(kExplorerApply);
        apply->SetCaption(u"Apply");
        apply->SetTag(kExplorerApply);
        popup->GetControls().Add(std::move(apply));
    }
    return Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup>(popup);
}

} // namespace

namespace Impl::CondFmt {

// Returns one rule row's texts in the tree's column order: description, stop flag, priority, DXF.
// The rule is read through a visitor whose overloads fill the array; the description stays empty
// when no kind-specific overload runs.
std::array<std::u16string, 4> PublishRule(const CF::Rules::Rule& rule, const Spreadsheet::Book& book)
{
    struct CPublisher : Spreadsheet::Visitors::ConditionalFormatting::Rule {
        explicit CPublisher(const Spreadsheet::Book& b) : book(b) {}
        void Visit(const CF::Rules::Rule& r) override
        {
            columns[1] = r.stopIfTrue ? u"+" : u"";
            columns[2] = ExplorerNumber(r.priority);
            columns[3] = ExplorerNumber(r.dxf);
        }
        void Visit(const CF::Rules::CellIs& r) override
        {
            // Indexed by the operator's distance from Equal, so the order here must match the
            // enumeration from Equal to GreaterThanOrEqual. Equal itself gives index 0, "=".
            static constexpr const char16_t* kOperators[] = {u"=", u"<>", u"<", u"<=", u">", u">="};
            const std::u16string first = ExplorerFormulaText(book, r.Formula1());
            // The two range operators need both formulas and return early: with 1 and 10 the text
            // is "Value BETWEEN 1 AND 10".
            if (r.op == CF::Rules::CellIs::Between || r.op == CF::Rules::CellIs::NotBetween) {
                columns[0] = std::u16string(r.op == CF::Rules::CellIs::Between ? u"Value BETWEEN " : u"Value NOT BETWEEN ") +
                             first + u" AND " + ExplorerFormulaText(book, r.Formula2());
                return;
            }
            columns[0] = u"Value ";
            columns[0] += r.op >= CF::Rules::CellIs::Equal && r.op <= CF::Rules::CellIs::GreaterThanOrEqual
                              ? kOperators[r.op - CF::Rules::CellIs::Equal]
                              : u"???";
            // Without a first formula the text ends after the operator, with no trailing space.
            if (r.Formula1())
                columns[0] += u" " + first;
        }
        void Visit(const CF::Rules::ContainsBlanks&) override { columns[0] = u"Contains Blanks"; }
        void Visit(const CF::Rules::NotContainsBlanks&) override { columns[0] = u"Not Contains Blanks"; }
        void Visit(const CF::Rules::ContainsText& r) override
        {
            columns[0] = u"Contains Text ";
            if (!r.text.empty())
                columns[0] += u"\"" + r.text + u"\"";
        }
        void Visit(const CF::Rules::Formula& r) override { columns[0] = ExplorerFormulaText(book, r.GetFormula()); }

        const Spreadsheet::Book& book;
        std::array<std::u16string, 4> columns;
    } publisher(book);
    rule.Accept(publisher);
    return publisher.columns;
}

} // namespace Impl::CondFmt

// Runs for every dialog constructed, so it must tolerate repeats: a bar already registered under
// the name is left alone.
void AddExplorerCommandBar()
{
    Spreadsheet::Application& app = Spreadsheet::Application::Instance();
    Spreadsheet::Menu::Bars& bars = app.GetCommandBars();
    if (bars.Find(kExplorerBar))
        return;
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Bar> bar = app.GetFactory().CreateBar();
    auto popup = MakeExplorerPopup(app.GetFactory());
    // Nothing is inserted unless both parts exist, so a later call can try again.
    if (!bar || !popup)
        return;
    bar->SetName(kExplorerBar);
    bar->SetVisible(false);
    bar->GetControls().Add(Spreadsheet::SharedPtr<Spreadsheet::Menu::Control>(popup.Get()));
    bars.Insert(std::move(bar));
}

// The columns are added in the order PublishRule fills its array, since Reload uses the array
// index as the column index. The dialog's popup is a separate object from the one placed in the
// registered bar.
CCondFmtExplorerDlg::CCondFmtExplorerDlg()
{
    m_options.title = u"Conditional Formatting";
    m_options.resizable = true;
    m_tree = VirtualForm::CreateTree(u"tree");
    VirtualForm::AddColumn(u"Range\\Formula", *m_tree, 3500);
    VirtualForm::AddColumn(u"Stop If True", *m_tree, 1200);
    VirtualForm::AddColumn(u"Priority", *m_tree, 800);
    VirtualForm::AddColumn(u"DXF", *m_tree, 800);
    AddExplorerCommandBar();
    m_popup = MakeExplorerPopup(Spreadsheet::Application::Instance().GetFactory());
}

CCondFmtExplorerDlg::~CCondFmtExplorerDlg() = default;

// Setting the same book again does nothing and keeps the tree, while null clears it. The old
// subscriptions go first, so the watch follows one book at a time.
void CCondFmtExplorerDlg::SetBook(Spreadsheet::Book* book)
{
    if (book == m_book)
        return;
    m_watch.UnsubscribeAll();
    m_book = book;
    if (m_book)
        m_watch.Subscribe(m_book->BookSender());
    Reload();
}

// Rebuilds the tree from nothing, so rows from the previous state never remain. With no book it
// stops after clearing, which the close handler relies on.
void CCondFmtExplorerDlg::Reload()
{
    M::TreeItems& roots = m_tree->Items();
    roots.Clear();
    if (!m_book)
        return;
    const Spreadsheet::Sheets& sheets = m_book->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        // Sheets that are not datasheets, or have no conditional formats, get no row.
        if (!sheet || sheet->GetConditionalFormats().Count() == 0)
            continue;
        M::TreeItem* sheetItem = roots.Add();
        sheetItem->SetValue(0, _st_variant(sheet->Name()));
        CF::Items& items = sheet->GetConditionalFormats();
        for (unsigned k = 0; k < items.Count(); ++k) {
            CF::Item* item = items.Item(k).Get();
            if (!item)
                continue;
            M::TreeItem* rangeItem = sheetItem->Children().Add();
            rangeItem->SetValue(0, _st_variant(Spreadsheet::RangesToText(item->Ranges(), 0)));
            // This pointer is what LiveSelectedItem later searches for in the book.
            rangeItem->SetData(item);
            for (const auto& rule : item->GetRules()) {
                if (!rule)
                    continue;
                M::TreeItem* ruleItem = rangeItem->Children().Add();
                const auto columns = Impl::CondFmt::PublishRule(*rule, *m_book);
                for (std::uint32_t c = 0; c < columns.size(); ++c)
                    ruleItem->SetValue(c, _st_variant(columns[c]));
                ruleItem->SetData(rule.Get());
            }
        }
    }
}

// True only for a row at the second level. A sheet row fails because it has no parent, a rule row
// because its parent's parent is the sheet row.
bool CCondFmtExplorerDlg::WantsPopup() const
{
    const M::TreeItem* selected = m_tree->SelectedItem();
    // A range: its parent is a sheet, which has no parent.
    return selected && selected->Parent() && !selected->Parent()->Parent();
}

// Finds the selected range's item by comparing addresses across all datasheets, without reading
// through the stored pointer. Null means no book, no range selected, or an item the book no longer
// holds.
CF::Item* CCondFmtExplorerDlg::LiveSelectedItem() const
{
    if (!m_book || !WantsPopup())
        return nullptr;
    const Spreadsheet::Object* data = m_tree->SelectedItem()->Data();
    // The item is used only while a sheet of the book still holds it.
    const Spreadsheet::Sheets& sheets = m_book->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i))) {
            CF::Items& items = sheet->GetConditionalFormats();
            for (unsigned k = 0; k < items.Count(); ++k)
                if (items.Item(k).Get() == data)
                    return items.Item(k).Get();
        }
    return nullptr;
}

// When the lookup finds no item, the tree is rebuilt instead of applying anything. Tags are
// compared without regard to case.
void CCondFmtExplorerDlg::OnCommand(const std::u16string& tag)
{
    if (!Utils::EqualsNoCase(tag, kExplorerApply))
        return;
    if (CF::Item* item = LiveSelectedItem())
        WbLib::ConditionalFormatting::ApplyAll(*item);
    else
        Reload();
}

void CCondFmtExplorerDlg::ShowPopupMenu(VirtualControls::CControl* control, CPoint point)
{
    if (!WantsPopup() || !m_popup || !GetWindow())
        return;
    // The point is relative to the control, so the control's place on the form is added first, in
    // the same units. Only the sum is converted to pixels and then to screen coordinates.
    CPoint pixels = point;
    if (control) {
        const CPoint at = VirtualControls::GetFormPosition(control);
        pixels = {point.x + at.x, point.y + at.y};
    }
    Utils::ToPixels(pixels);
    CDynamicDlg::ShowPopupMenu(m_popup.Get(), GetWindow()->ClientToScreen({pixels.x, pixels.y}), this);
}

CRect CCondFmtExplorerDlg::GetInitialRect()
{
    // Half the work area's width and 0.4 of its height, a quarter and a
    // fifth of the way in.
    const Platform::IntRect area = Platform::Display().WorkArea();
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return {};
    // A work area of 1600 by 1000 at the origin gives left 400, top 200, right 1200 and bottom
    // 600, before conversion from pixels to units.
    const int left = area.left + width / 4, top = area.top + height / 5;
    return WinLib::PixelsToUnits({left, top, left + width / 2, top + static_cast<int>(height * 0.4)});
}

int CCondFmtExplorerDlg::OnInitDialog()
{
    CDynamicDlg::OnInitDialog();
    if (DialogWindow())
        DialogWindow()->SetTitle(m_options.title);
    return 0;
}

// The tree fills the whole client area; the size arrives in pixels and is converted to the model's
// units.
void CCondFmtExplorerDlg::OnSized(Platform::IntSize clientSize, int showState)
{
    m_tree->SetLeft(0);
    m_tree->SetTop(0);
    m_tree->SetWidth(Utils::PixelsToHiEnglishX(clientSize.cx));
    m_tree->SetHeight(Utils::PixelsToHiEnglishY(clientSize.cy));
    CDynamicDlg::OnSized(clientSize, showState);
}

void CCondFmtExplorerDlg::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    models.push_back(m_tree.Get());
}

void CCondFmtExplorerDlg::CBookWatch::OnEventFired(const EventService::CEvent& event)
{
    namespace Types = Spreadsheet::EventTypes;
    if (event.GetId() == Types::Book_Close) {
        // The tree points into the book: it goes with it.
        UnsubscribeAll();
        // The pointer must be null before Reload, which then only clears the rows; otherwise it
        // would walk the closing book and fill the tree again.
        m_owner.m_book = nullptr;
        m_owner.Reload();
    } else if (event.GetId() == Types::Sheets_SheetRemoved) {
        m_owner.Reload();
    }
}

CConditionalFormattingExplorer::CConditionalFormattingExplorer() = default;
CConditionalFormattingExplorer::~CConditionalFormattingExplorer() = default;

// The dialog object is made once and kept, so when its window is gone a new one is created for the
// same object. If creation fails, the book is not set.
void CConditionalFormattingExplorer::ShowExplorer(Spreadsheet::Book* book)
{
    if (!m_dialog)
        m_dialog = std::make_unique<CCondFmtExplorerDlg>();
    if (!m_dialog->DialogWindow() || !m_dialog->DialogWindow()->HasHandle()) {
        if (!m_dialog->Create(WinLib::MainWindow()))
            return;
    } else {
        m_dialog->DialogWindow()->Show();
    }
    m_dialog->SetBook(book);
}

} // namespace Tools
