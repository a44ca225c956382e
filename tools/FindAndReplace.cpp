/*
 * Searches and rewrites cells of a window's active worksheet, and holds the controls through which
 * the user asks for it. The free functions take a window, start from its active cell and leave the
 * matching and rewriting to SpreadsheetExtractors. CSite makes its control models once, in the
 * constructor, and Layout gives them their places whenever the frame's size changes. Its commands
 * read the boxes, pass the texts to the free functions and report through Tell. A page change
 * comes back as an event and decides whether the replace controls show.
 */
#include "tools/FindAndReplace.h"

#include "controls/ControlVba.h"
#include "controls/DialogHelpers.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Window.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaEvents.h"
#include "workbook/Guards.h"
#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Selection.h"

#include "foundation/Utf.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Tools::FindAndReplace {

namespace {

namespace M = Spreadsheet::Vba::Controls;

constexpr int kIconStop = 16;
constexpr int kIconInformation = 64;
// Room the page control's tab row takes above its pages.
constexpr int kTabRowHeight = 330;
// Shared by the constructor, which gives the boxes this height, and Layout, which uses it for the
// distance between rows, so that both stay in step.
constexpr int kBoxHeight = 250;

Spreadsheet::Datasheet* FindSheetOf(Spreadsheet::Window& window)
{
    // The cast gives null both for no active sheet and for a sheet that is not a worksheet, so
    // callers need a single test.
    return dynamic_cast<Spreadsheet::Datasheet*>(window.ActiveSheet());
}

// The active cell of the window's active worksheet; invalid when there is none.
_st_ref FindStartCell(Spreadsheet::Window& window)
{
    const _st_ref selected = SpreadsheetExtractors::ActiveCellOfWindow(window);
    if (!selected.IsArea() || !selected.range.IsValid())
        return {};
    // Only the first corner of the range is kept, which makes the result a reference to one cell.
    return _st_ref(selected.sheet, selected.range.first.row, selected.range.first.column);
}

Spreadsheet::Cell* FindCellAt(Spreadsheet::Datasheet& sheet, const _st_ref& at)
{
    // Null also when FindCell has no cell to give at that place, so callers must test the result
    // before they use it.
    return at.IsArea() ? sheet.FindCell(at.range.first.row, at.range.first.column) : nullptr;
}

bool FindReplaceIn(Spreadsheet::Cell& cell, std::u16string_view text, std::u16string_view replacement)
{
    // Formulas are found but never rewritten by this command.
    return SpreadsheetExtractors::ReplaceInCell(text, cell, replacement, false, true);
}

Spreadsheet::Window* FindTargetWindow()
{
    // Looked up afresh for each command: the dialog is modeless, so another window may have become
    // active since the last click.
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    return app ? app->ActiveWindow() : nullptr;
}

template <typename T>
Spreadsheet::SharedPtr<T> FindMakeModel()
{
    return Spreadsheet::SharedPtr<T>::Adopt(new T);
}

} // namespace

_st_ref FindNextInWindow(Spreadsheet::Window& window, std::u16string_view text)
{
    Spreadsheet::Datasheet* sheet = FindSheetOf(window);
    if (!sheet || text.empty())
        return {};
    const _st_ref found = SpreadsheetExtractors::FindNext(*sheet, FindStartCell(window), text);
    // Moving the selection is what makes repeated searches advance, since the next call starts
    // from the cell selected here.
    if (found.IsArea())
        SpreadsheetExtractors::SelectInWindow(window, found);
    return found;
}

bool ReplaceInActiveCell(Spreadsheet::Window& window, std::u16string_view text, std::u16string_view replacement)
{
    Spreadsheet::Datasheet* sheet = FindSheetOf(window);
    if (!sheet || text.empty())
        return false;
    Spreadsheet::Cell* cell = FindCellAt(*sheet, FindStartCell(window));
    return cell && FindReplaceIn(*cell, text, replacement);
}

std::int32_t ReplaceAllInWindow(Spreadsheet::Window& window, std::u16string_view text,
                                std::u16string_view replacement)
{
    Spreadsheet::Datasheet* sheet = FindSheetOf(window);
    if (!sheet || text.empty())
        return 0;
    // The guards live until the function returns, so the whole run of replacements, whichever way
    // the loop ends, falls within them.
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    SpreadsheetExtractors::CEnableEventsLock events;
    SpreadsheetExtractors::CCalculationLock calculation(sheet->GetBook());
    // The search goes on from each cell it found; a cell that still matches
    // after its replacement (or holds a formula) would be found again, so
    // the run ends when it comes back to a cell it has been to.
    std::set<std::pair<std::int32_t, std::int32_t>> visited;
    std::int32_t changed = 0;
    // Progress is kept in this local reference; unlike FindNextInWindow, the run does not select
    // the cells it finds.
    _st_ref from = FindStartCell(window);
    for (;;) {
        const _st_ref found = SpreadsheetExtractors::FindNext(*sheet, from, text);
        // insert reports false for a cell already in the set. With A1 active and A1, A5 and A9
        // still matching after replacement, the finds are A5, A9, A1 and then A5 again, where the
        // loop stops. If no match is left, the invalid reference stops it sooner.
        if (!found.IsArea() || !visited.insert({found.range.first.row, found.range.first.column}).second)
            break;
        // Counts cells, not occurrences within a cell. A formula cell is refused by FindReplaceIn
        // and so is visited without being counted.
        if (Spreadsheet::Cell* cell = FindCellAt(*sheet, found); cell && FindReplaceIn(*cell, text, replacement))
            ++changed;
        // Moves on even when the cell was not changed; searching again from the old place would
        // return the same cell and end the run early.
        from = found;
    }
    return changed;
}

// Labels and buttons start with no size because their captions are measured once the models exist.
// Inserting into the frame, subscribing and choosing the first page come last, when every control
// they touch has been made.
CSite::CSite()
{
    m_frame = FindMakeModel<M::Frame>();
    // The dialog's surface keeps the program's plain frame look.
    m_frame->SetCaptionPlacement(M::Frame::CaptionAtBottom);
    m_pages = FindMakeModel<M::MultiPage>();
    m_pages->SetBackColor(0xFFFFFF);
    m_findPage = FindMakeModel<M::UserForm>();
    m_findPage->SetName(u"Tab.Find");
    m_findPage->SetCaption(u"Find");
    m_replacePage = FindMakeModel<M::UserForm>();
    m_replacePage->SetName(u"Tab.Replace");
    m_replacePage->SetCaption(u"Replace");
    m_pages->Insert(m_findPage);
    m_pages->Insert(m_replacePage);

    m_findLabel = VirtualForm::CreateLabel(u"Find what:", 0, 0, 0, 0, 1);
    m_replaceLabel = VirtualForm::CreateLabel(u"Replace with:", 0, 0, 0, 0, 1);
    m_findBox = VirtualForm::CreateTextBox(u"", 0, 0, 1000, kBoxHeight, false, false);
    m_replaceBox = VirtualForm::CreateTextBox(u"", 0, 0, 1000, kBoxHeight, false, false);
    m_close = VirtualForm::CreateButton(u"Close", u"Btn.Close", 0, 0, 0, 0, false);
    m_find = VirtualForm::CreateButton(u"Find Next", u"Btn.Find", 0, 0, 0, 0, true);
    m_replace = VirtualForm::CreateButton(u"Replace", u"Btn.Replace", 0, 0, 0, 0, false);
    m_replaceAll = VirtualForm::CreateButton(u"Replace All", u"Btn.Replace.All", 0, 0, 0, 0, false);

    // The Replace All caption sets one size for all four buttons. A measured width of 600, for
    // example, gives 600 * 1.5 + 120 = 1020.
    const CSize extent = VirtualControls::MeasureText(m_replaceAll.Get(), m_replaceAll->Caption());
    std::uint32_t order = 0;
    for (Spreadsheet::Vba::Control* control : std::initializer_list<Spreadsheet::Vba::Control*>{m_findBox.Get(), m_replaceBox.Get(),
                                                                     m_replaceAll.Get(), m_replace.Get(),
                                                                     m_find.Get(), m_close.Get(), m_pages.Get()}) {
        // Tab order runs from the find box at 0 to the page control at 6. It is separate from the
        // insertion order below, which settles what draws on top.
        control->SetTabIndex(order++);
        control->SetTabStop(true);
    }
    for (M::Button* button : {m_close.Get(), m_find.Get(), m_replace.Get(), m_replaceAll.Get()}) {
        button->SetWidth(static_cast<std::int32_t>(extent.cx * 1.5) + 120);
        button->SetHeight(extent.cy + 120);
    }
    // The find label's height is measured once and serves as the least height for both labels,
    // while each takes its own width. Heights of 150 and 160 stay 150 and 160; a second label of
    // 140 would be raised to 150.
    for (const CSize size = VirtualControls::MeasureText(m_findLabel.Get(), m_findLabel->Caption());
         M::Label* label : {m_findLabel.Get(), m_replaceLabel.Get()}) {
        const CSize own = VirtualControls::MeasureText(label, label->Caption());
        label->SetWidth(own.cx + 40);
        label->SetHeight(std::max(size.cy, own.cy));
    }
    // The page control first, so that what stands on its pages draws above it.
    for (Spreadsheet::Vba::Control* control : std::initializer_list<Spreadsheet::Vba::Control*>{m_pages.Get(), m_findLabel.Get(),
                                                                     m_replaceLabel.Get(), m_findBox.Get(),
                                                                     m_replaceBox.Get(), m_replaceAll.Get(),
                                                                     m_replace.Get(), m_find.Get(), m_close.Get()})
        m_frame->Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>(control));
    Subscribe(&m_pages->Sender());
    SelectPage(false);
}

// Defined here, where the control types that the header only declares have their definitions
// included.
CSite::~CSite() = default;

void CSite::SelectPage(bool replace)
{
    m_pages->SetSelectedIndex(replace ? 1 : 0);
    // Done directly as well as from OnEventFired, so the visibility is right even if setting the
    // index raises no event, as when the page is already selected.
    ShowReplaceControls(replace);
}

// Index 1 is the Replace page because the constructor inserts the Find page first; changing that
// order means changing this test and SelectPage.
bool CSite::OnReplacePage() const { return m_pages->SelectedIndex() == 1; }

void CSite::ShowReplaceControls(bool show)
{
    // The find label, box and button are left out because they serve both pages: they stand in the
    // frame, not inside either page.
    for (Spreadsheet::Vba::Control* control : std::initializer_list<Spreadsheet::Vba::Control*>{m_replaceLabel.Get(), m_replaceBox.Get(),
                                                                     m_replace.Get(), m_replaceAll.Get()})
        control->SetVisible(show);
}

void CSite::Layout(int width, int height)
{
    m_frame->SetWidth(width);
    m_frame->SetHeight(height);
    // In a smaller frame the children keep their last places; only the frame itself has taken the
    // new size.
    if (width < 1001 || height < 501)
        return;
    constexpr int kMargin = 60;
    const int buttonHeight = m_find->Height();
    // The y axis points up from the frame's top, so places below it are negative. With height 2000
    // and buttons 270 high the top is -1670 and the bottom edge -1940, one margin above the
    // frame's end.
    const int buttonTop = -(height - kMargin - buttonHeight);
    // The buttons in one row along the bottom, right-aligned.
    int right = width - kMargin;
    // Goes from right to left, so Close ends up rightmost. With width 6500 and buttons 1020 wide,
    // Close starts at 5420 and Find Next at 4340.
    for (M::Button* button : {m_close.Get(), m_find.Get(), m_replace.Get(), m_replaceAll.Get()}) {
        button->SetLeft(right - button->Width());
        button->SetTop(buttonTop);
        right -= button->Width() + kMargin;
    }
    m_pages->SetLeft(kMargin);
    m_pages->SetTop(-kMargin);
    m_pages->SetWidth(width - 2 * kMargin);
    // Leaves a margin above the pages, one between them and the buttons, and one below the
    // buttons. Height 2000 with buttons of 270 gives 1550, so the pages end at -1610 and the
    // buttons start at -1670.
    m_pages->SetHeight(std::max(0, height - 3 * kMargin - buttonHeight));

    // Labels and boxes are children of the frame, so the page control's own offset has to be part
    // of their coordinates.
    const int labelLeft = m_pages->Left() + kMargin;
    const int boxLeft = labelLeft + std::max(m_findLabel->Width(), m_replaceLabel->Width());
    // Keeps the box's right edge 180 short of the page control's. For pages 6380 wide at 60 and a
    // box at 1020, the width is 6380 - 960 - 180 = 5240.
    const int boxWidth = std::max(0, m_pages->Width() - (boxLeft - m_pages->Left()) - 180);
    int top = m_pages->Top() - kTabRowHeight - kMargin;
    for (const auto& [label, box] : {std::pair{m_findLabel.Get(), m_findBox.Get()},
                                     std::pair{m_replaceLabel.Get(), m_replaceBox.Get()}}) {
        box->SetLeft(boxLeft);
        box->SetTop(top);
        box->SetWidth(boxWidth);
        label->SetLeft(labelLeft);
        // Centres the label on its box: a label 150 high beside a box at -450 gets -450 - 50 =
        // -500. The next row's box then lies 290 lower, at -740.
        label->SetTop(top - (kBoxHeight - label->Height()) / 2);
        top -= kBoxHeight + 40;
    }
}

void CSite::Tell(const char16_t* text, int icon)
{
    if (Spreadsheet::Application* app = Spreadsheet::Application::Existing())
        app->ShowMsgBox(text, icon, app->Caption());
    // The callback is optional, and calling an empty std::function would throw. It runs even when
    // there was no application to show the message.
    if (bringToFront)
        bringToFront();
}

void CSite::FindNext()
{
    const std::u16string text = m_findBox->Text();
    Spreadsheet::Window* window = FindTargetWindow();
    if (text.empty() || !window)
        return;
    if (!FindNextInWindow(*window, text).IsArea())
        Tell(kNotFound, kIconStop);
}

void CSite::Replace()
{
    const std::u16string text = m_findBox->Text();
    Spreadsheet::Window* window = FindTargetWindow();
    if (text.empty() || !window)
        return;
    // Acts on the cell that is active now, without searching first. A formula cell holding the
    // text also ends here with the no-match message, since it is never rewritten.
    if (!ReplaceInActiveCell(*window, text, m_replaceBox->Text()))
        return Tell(kNoMatch, kIconStop);
    // Goes on to the next match, so repeated clicks step through the sheet; after the last one is
    // replaced, this call reports that nothing was found.
    FindNext();
}

void CSite::ReplaceAll()
{
    const std::u16string text = m_findBox->Text();
    Spreadsheet::Window* window = FindTargetWindow();
    if (text.empty() || !window)
        return;
    const std::int32_t count = ReplaceAllInWindow(*window, text, m_replaceBox->Text());
    // Zero also covers a sheet where only formula cells match.
    if (count == 0)
        return Tell(kNothingReplaced, kIconStop);
    const std::u16string done = u"Done. We made " + Utils::DecodeUtf8(std::to_string(count)) + u" replacements in the document.";
    Tell(done.c_str(), kIconInformation);
}

void CSite::OnEventFired(const EventService::CEvent& event)
{
    // Asks the page control which page is selected instead of reading the event, so this and
    // SelectPage follow the same state.
    if (event.GetId() == Spreadsheet::Vba::EventTypes::MultiPage_PageChanged)
        ShowReplaceControls(OnReplacePage());
}

} // namespace Tools::FindAndReplace
