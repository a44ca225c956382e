/*
 * Keeps the state of the print bar's controls as records found by name and links them to a
 * preview. User actions arrive in Command and the On...Changed handlers, which change the preview,
 * its model's options or source, or the page settings of the sheets. The resulting events return
 * through OnEventFired, where the Update methods read the real state back into the records, and
 * Publish then shows it. The records are therefore a copy: the preview, the model and the sheets
 * decide, and a pressed button is corrected from them.
 */
#include "print/PrintBar.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/ModelEventTypes.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"
#include "print/PreviewControl.h"
#include "print/SelectSheets.h"
#include "platform/Printers.h"

#include <algorithm>
#include <string>

namespace PrintLib::PrintBar {

namespace print_bar_detail {

constexpr std::size_t kNone = ::Utils::Invalid<std::size_t>;
constexpr std::int32_t kMostCopies = 64536;
// Stands in when the page shown belongs to no sheet. It has to be a code in PaperList for the
// combo box to show a choice.
constexpr std::int32_t kA4 = 9;

// None is also the answer when there is no preview, no model or no source, so callers need no
// tests of their own.
enum class SourceKind { None, Book, Sheet, Sheets };

// What kind of source the preview prints, and its book or sheets.
class CSourceOf : public Spreadsheet::Visitors::Print::Source {
public:
    void Visit(const Spreadsheet::Print::Source::Book& source) override
    {
        kind = SourceKind::Book;
        book = source.book;
    }
    void Visit(const Spreadsheet::Print::Source::Sheet& source) override
    {
        // The kind is set even when the sheet is null, so the matching button can be pressed while
        // the list of sheets is empty.
        kind = SourceKind::Sheet;
        if (source.sheet)
            sheets.push_back(source.sheet);
    }
    void Visit(const Spreadsheet::Print::Source::Sheets& source) override
    {
        kind = SourceKind::Sheets;
        for (Spreadsheet::Sheet* sheet : source.sheets)
            if (sheet)
                sheets.push_back(sheet);
    }
    SourceKind kind = SourceKind::None;
    Spreadsheet::Book* book = nullptr;
    std::vector<Spreadsheet::Sheet*> sheets;
};

// Visits the source afresh at each call and returns a snapshot, so a result taken before SetSource
// doesn't follow the change.
CSourceOf SourceOf(const CPreviewControl* preview)
{
    CSourceOf found;
    if (preview && preview->PreviewModel() && preview->PreviewModel()->Source())
        static_cast<const Spreadsheet::Print::Source::Item&>(*preview->PreviewModel()->Source()).Accept(found);
    return found;
}

std::u16string Number(std::size_t n)
{
    const std::string digits = std::to_string(n);
    // Decimal digits are plain ASCII, so widening each character gives valid UTF-16.
    return {digits.begin(), digits.end()};
}

// The sheet of the job page shown, or null.
Spreadsheet::Sheet* SheetOfPage(CPreviewControl* preview)
{
    // Also catches the state in which no page is shown, and guards the index into the page list
    // below.
    if (!preview || preview->CurrentPage() >= preview->PageCount())
        return nullptr;
    CPrinter& job = preview->Job();
    const auto& pages = job.PageList();
    // The first member of a page entry is the index of its area in the job. An area that isn't a
    // CAreaSheet makes the cast fail, and the result is null.
    auto* area = Spreadsheet::Cast::To<CAreaSheet>(job.Areas()[pages[preview->CurrentPage()].first].Get());
    return area ? &area->GetSheet() : nullptr;
}

// Shows the bar's states in its controls when the handler is done.
class CPublishAfter {
public:
    // Handlers declare this object before they change any state. Its destructor then runs on every
    // way out, early returns included, and publishes what the handler left behind. The site must
    // outlive it.
    explicit CPublishAfter(CSite& site) : m_site(site) {}
    ~CPublishAfter() { m_site.Publish(); }
    CPublishAfter(const CPublishAfter&) = delete;
    CPublishAfter& operator=(const CPublishAfter&) = delete;

private:
    CSite& m_site;
};

} // namespace print_bar_detail

namespace pb = print_bar_detail;

const std::vector<CPaper>& CSite::PaperList()
{
    // The combo box is filled in this order and OnSelectionChanged looks the code up by the same
    // index, so the two must stay aligned. Index 3, for example, is A4 with code 9.
    static const std::vector<CPaper> papers = {
        {u"Letter", 1},     {u"Legal", 5},     {u"Executive", 7},    {u"A4", 9},       {u"A5", 11},
        {u"JIS B5", 13},    {u"US Folio", 14}, {u"No.10 Env", 20},   {u"DL Env.", 27}, {u"C5 Env.", 28},
        {u"C6 Env.", 31},   {u"Monarch Env.", 37}, {u"A6", 70},
    };
    return papers;
}

// Builds the starting state of the controls, in the order in which they are added. The printer
// settings call is held as a replaceable function, and Command tests it before use.
CSite::CSite() : openPrinterSettings([](const std::u16string& printer) { Platform::ShowPrinterSettings(printer); })
{
    using K = Kind;
    auto make = [](const char16_t* name, Kind kind, const char16_t* caption = u"", const char16_t* tip = u"") {
        CControlState s;
        s.name = name;
        s.kind = kind;
        s.caption = caption;
        s.tooltip = tip;
        return s;
    };
    // A toggle button has its pressed state flipped by Command before the button's own branch
    // runs; the others only trigger an action.
    auto button = [&](const char16_t* name, const char16_t* caption, const char16_t* tip, bool toggle,
                      std::uint32_t image, std::uint32_t imageDisabled = ::Utils::Invalid<std::uint32_t>) {
        CControlState s = make(name, K::ImageButton, caption, tip);
        s.toggle = toggle;
        s.image = image;
        s.imageDisabled = imageDisabled;
        Add(s);
    };
    // Icons are ids of the toolkit's image registry.
    button(u"Btn.Print", u"Print", u"Print Document", false, 120);
    button(u"Btn.Printer", u"", u"Printer Settings ...", false, 106);
    CControlState printers = make(u"Combo.Printer", K::ComboBox);
    printers.width = 2500;
    Add(printers);
    Add(make(u"Lbl.Printer", K::Label, u"Printer:"));
    Add(make(u"Lbl.Paper", K::Label, u"Paper:"));
    CControlState paper = make(u"Combo.Paper", K::ComboBox);
    for (const CPaper& p : PaperList())
        paper.items.push_back(p.name);
    Add(paper);
    CControlState collated = make(u"Combo.Collated", K::ComboBox);
    // The order carries meaning: index 0 is read as collated in OnSelectionChanged and written as
    // collated in UpdateCopies.
    collated.items = {u"Collated", u"Uncollated"};
    collated.selected = 0;
    collated.width = 1000;
    Add(collated);
    Add(make(u"Lbl.Copies", K::Label, u"Copies:"));
    CControlState copies = make(kCopies, K::TextBox);
    copies.text = u"1";
    Add(copies);
    CControlState spin = make(kCopiesSpin, K::SpinButton);
    // The spin value and the text of the copies box show the same number, so they start equal and
    // later code sets them together.
    spin.value = 1;
    Add(spin);
    Add(make(u"Lbl.SelectPages", K::Label, u"Pages:"));
    Add(make(kPageRange, K::TextBox));
    button(u"Btn.Book", u"Print\nBook", u"Print all sheets in the workbook", true, 5);
    button(u"Btn.Sheet", u"Print\nActive Sheet", u"Print only active worksheet", true, 139);
    button(u"Btn.SelectedSheets", u"Select\nSheets ...", u"Select worksheets to be printed", true, 141);
    button(u"Btn.Portrait", u"Portrait", u"Use portrait orientation", true, 117);
    button(u"Btn.Landscape", u"Landscape", u"Use landscape orientation", true, 97);
    button(u"Btn.Prev", u"", u"", false, 98, 26);
    Add(make(kPageBox, K::TextBox));
    Add(make(u"Lbl.Pages", K::Label, u"of"));
    CControlState count = make(kPageCount, K::TextBox);
    count.enabled = false; // locked
    Add(count);
    button(u"Btn.Next", u"", u"", false, 99, 27);
    button(u"Btn.FitToPage", u"Fit Sheet\non Page", u"Scale the printout, so if fits one page", true, 71);
    button(u"Btn.Margins", u"Show\nMargins", u"Display print margins", true, 142);
    button(u"Btn.ZoomToWindow", u"Zoom\nto window", u"Display print margins", true, 125);
}

CSite::~CSite() = default;

// Names must be unique. A second state with the same name would be listed again in m_order, while
// emplace would keep the first one in the map.
void CSite::Add(CControlState state)
{
    m_order.push_back(state.name);
    // Using the name and the move in one call works because std::move is only a cast: the key is
    // copied from the name before the state is moved into the value.
    m_controls.emplace(state.name, std::move(state));
}

// An unknown name throws std::out_of_range here, whereas Command looks names up with find and
// tolerates them.
CControlState& CSite::State(const std::u16string& name) { return m_controls.at(name); }

const CControlState& CSite::Control(const std::u16string& name) const { return m_controls.at(name); }

// The old preview and its model must still exist at this point, since they are used to
// unsubscribe. Null detaches the bar, and the indicators then fall back to their empty states.
void CSite::SetPreview(CPreviewControl* preview)
{
    if (preview == m_preview)
        return;
    if (m_preview) {
        Unsubscribe(&m_preview->Sender());
        if (m_preview->PreviewModel())
            Unsubscribe(&m_preview->PreviewModel()->Sender());
    }
    m_preview = preview;
    if (m_preview) {
        if (m_preview->PreviewModel())
            Subscribe(&m_preview->PreviewModel()->Sender());
        Subscribe(&m_preview->Sender());
    }
    UpdateIndicators();
}

// The same book is not skipped, so a repeated call rebuilds the watch list from the sheets the
// book has now. The sheets watched so far must still be valid, because each is unsubscribed first.
void CSite::SetBook(Spreadsheet::Book* book)
{
    for (Spreadsheet::Sheet* sheet : m_watched)
        Unsubscribe(&sheet->Sender());
    m_watched.clear();
    m_book = book;
    const pb::CPublishAfter publish(*this);
    if (m_book)
        for (std::uint32_t i = 0; i < m_book->GetSheets().Count(); ++i)
            if (Spreadsheet::Sheet* sheet = m_book->GetSheets().Item(i)) {
                Subscribe(&sheet->Sender());
                m_watched.push_back(sheet);
            }
    UpdateLayoutButtons();
}

// Reads everything back from the preview and publishes once at the end, so the controls are not
// shown half updated. The helpers cope with a missing preview themselves.
void CSite::UpdateIndicators()
{
    UpdatePageBoxes();
    SetupSourceButtons();
    UpdateCopies();
    UpdateLayoutButtons();
    State(u"Btn.Margins").pushed = m_preview && m_preview->ShowMargins();
    UpdatePrinters();
    State(u"Btn.ZoomToWindow").pushed = m_preview && m_preview->ZoomToWindow();
    Publish();
}

void CSite::UpdatePageBoxes()
{
    const std::size_t count = m_preview ? m_preview->PageCount() : 0;
    const std::size_t page = m_preview ? m_preview->CurrentPage() : pb::kNone;
    // Pages count from 0 inside and from 1 in the box. Index 2 of 5 pages shows 3 with both arrows
    // enabled; index 4 shows 5 and disables the next arrow.
    State(kPageBox).text = page < count ? pb::Number(page + 1) : std::u16string();
    State(kPageCount).text = pb::Number(count);
    const bool pages = count > 0;
    State(u"Btn.Prev").enabled = pages && page != pb::kNone && page > 0;
    // With pages but none shown, only the next arrow is enabled, and Command answers it by going
    // to the first page.
    State(u"Btn.Next").enabled = pages && (page == pb::kNone || page + 1 < count);
    State(kPageBox).enabled = pages;
    Spreadsheet::Sheet* sheet = pb::SheetOfPage(m_preview);
    State(u"Btn.FitToPage").pushed = sheet && sheet->GetPageSetup().FitToPage();
    UpdatePaper();
}

void CSite::UpdatePaper()
{
    CControlState& paper = State(u"Combo.Paper");
    // While this is set, OnSelectionChanged doesn't apply the paper to the sheets, so showing a
    // page's paper can't be taken for a choice by the user.
    m_settingPaper = true;
    // A format that isn't in PaperList leaves the combo box without a selection.
    paper.selected = pb::kNone;
    if (m_preview && m_preview->CurrentPage() < m_preview->PageCount()) {
        Spreadsheet::Sheet* sheet = pb::SheetOfPage(m_preview);
        const std::int32_t code = sheet ? sheet->GetPageSettings().format : pb::kA4;
        const auto& papers = PaperList();
        for (std::size_t i = 0; i < papers.size(); ++i)
            if (papers[i].code == code)
                paper.selected = i;
    }
    m_settingPaper = false;
}

void CSite::UpdatePrinters()
{
    CControlState& printers = State(u"Combo.Printer");
    printers.items.clear();
    printers.selected = pb::kNone;
    if (!m_preview)
        return;
    // The items keep the order of the job's printers, because OnSelectionChanged passes the chosen
    // index straight to SelectPrinter.
    for (const CPrinterInfo& printer : m_preview->Job().Printers())
        printers.items.push_back(printer.name);
    printers.selected = m_preview->Job().SelectedPrinter();
}

void CSite::UpdateCopies()
{
    const Spreadsheet::Print::Options* options =
        m_preview && m_preview->PreviewModel() ? m_preview->PreviewModel()->Options() : nullptr;
    // Without options the bar shows one collated copy.
    const std::int32_t copies = options ? options->copies : 1;
    State(kCopiesSpin).value = copies;
    // A negative count is shown as 0, since the cast to an unsigned type would otherwise turn it
    // into a huge number.
    State(kCopies).text = pb::Number(static_cast<std::size_t>(std::max(copies, 0)));
    State(u"Combo.Collated").selected = (!options || options->collate) ? 0 : 1;
}

void CSite::SetupSourceButtons()
{
    const pb::CSourceOf source = pb::SourceOf(m_preview);
    const Spreadsheet::Print::Options* options =
        m_preview && m_preview->PreviewModel() ? m_preview->PreviewModel()->Options() : nullptr;
    // When options exist and their flag is off, the three source buttons are disabled, though the
    // current kind still shows as pressed.
    const bool choosable = !options || options->flag;
    const std::pair<const char16_t*, pb::SourceKind> buttons[] = {{u"Btn.Book", pb::SourceKind::Book},
                                                                  {u"Btn.Sheet", pb::SourceKind::Sheet},
                                                                  {u"Btn.SelectedSheets", pb::SourceKind::Sheets}};
    for (const auto& [name, kind] : buttons) {
        State(name).pushed = source.kind == kind;
        State(name).enabled = choosable;
    }
}

// Gives the sheets that a layout or paper choice may change. A book or single-sheet source counts
// only if it belongs to the book set with SetBook, while a list of sheets is taken as it is. With
// no source the result is empty and nothing gets changed.
std::vector<Spreadsheet::Sheet*> CSite::SourceSheets() const
{
    const pb::CSourceOf source = pb::SourceOf(m_preview);
    std::vector<Spreadsheet::Sheet*> sheets;
    if (source.kind == pb::SourceKind::Book) {
        if (source.book && source.book == m_book)
            for (std::uint32_t i = 0; i < m_book->GetSheets().Count(); ++i)
                if (Spreadsheet::Sheet* sheet = m_book->GetSheets().Item(i))
                    sheets.push_back(sheet);
    } else if (source.kind == pb::SourceKind::Sheet) {
        for (Spreadsheet::Sheet* sheet : source.sheets)
            if (sheet->GetBook() == m_book)
                sheets.push_back(sheet);
    } else {
        sheets = source.sheets;
    }
    return sheets;
}

void CSite::UpdateLayoutButtons()
{
    const pb::CSourceOf source = pb::SourceOf(m_preview);
    // One sheet speaks for the whole source: the first sheet of a book, or the last one in a list.
    // The buttons can therefore show portrait while other sheets of the source are landscape.
    const Spreadsheet::Sheet* decides = nullptr;
    if (source.kind == pb::SourceKind::Book) {
        if (source.book && source.book->GetSheets().Count() > 0)
            decides = source.book->GetSheets().Item(std::uint32_t{0});
    } else if (!source.sheets.empty()) {
        decides = source.sheets.back();
    }
    // With no deciding sheet, -1 matches neither orientation, so both buttons are released.
    const std::int32_t orientation = decides ? decides->GetPageSettings().orientation : -1;
    State(u"Btn.Landscape").pushed = orientation == 1;
    State(u"Btn.Portrait").pushed = orientation == 0;
}

void CSite::ApplyPageLayout(std::int32_t orientation)
{
    for (Spreadsheet::Sheet* sheet : SourceSheets()) {
        // Works on a copy and changes one field, so the sheet's other page settings are written
        // back as they were.
        Spreadsheet::Print::PageSettings settings = sheet->GetPageSettings();
        settings.orientation = orientation;
        sheet->SetPageSettings(settings);
    }
    // Command has already flipped the clicked button, so the pair is read back from the sheets.
    // Clicking Landscape on a landscape sheet releases the button for a moment, and this presses
    // it again.
    UpdateLayoutButtons();
}

void CSite::ApplyPaperType(std::int32_t code)
{
    for (Spreadsheet::Sheet* sheet : SourceSheets()) {
        // A sheet that already has this format is left alone, which spares it a needless change
        // and keeps its custom measures.
        if (sheet->GetPageSettings().format == code)
            continue;
        Spreadsheet::Print::PageSettings settings = sheet->GetPageSettings();
        settings.format = code;
        // The custom measures are cleared together with the change of format, so none from the
        // earlier setting remain beside the new code.
        settings.customWidth = 0;
        settings.customHeight = 0;
        sheet->SetPageSettings(settings);
    }
}

void CSite::SelectSheets()
{
    if (!m_preview || !m_preview->PreviewModel() || !runSelectSheets)
        return;
    pb::CSourceOf source = pb::SourceOf(m_preview);
    std::vector<Spreadsheet::Sheet*> current = source.sheets;
    // A book source carries no sheet list of its own, so its sheets are listed one by one for the
    // dialog to start with.
    if (source.kind == pb::SourceKind::Book && source.book)
        for (std::uint32_t i = 0; i < source.book->GetSheets().Count(); ++i)
            current.push_back(source.book->GetSheets().Item(i));
    CSelectSheetsDlg dialog(current);
    dialog.Open(Spreadsheet::Application::Instance().ActiveBook());
    if (runSelectSheets(dialog) == CSelectSheetsDlg::kOk) {
        auto chosen = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheets>();
        chosen->sheets = dialog.Selection();
        m_preview->PreviewModel()->SetSource(chosen.Get());
    }
    // Runs after a cancelled dialog too: the source is then unchanged, and this undoes the flip
    // that Command gave the button.
    SetupSourceButtons();
}

void CSite::Command(const std::u16string& name)
{
    const pb::CPublishAfter publish(*this);
    auto found = m_controls.find(name);
    // The flip happens before the branches. Fit, margins and zoom read the flipped state as the
    // value asked for, while the source and orientation buttons are set again from the model or
    // the sheets.
    if (found != m_controls.end() && found->second.toggle)
        found->second.pushed = !found->second.pushed;
    Spreadsheet::Vba::Controls::PrintPreview* model = m_preview ? m_preview->PreviewModel() : nullptr;
    Spreadsheet::Window* window = Spreadsheet::Application::Instance().ActiveWindow();
    if (name == u"Btn.Book") {
        // A source that is already a book is left in place. With no active window there is no book
        // to offer, so the source is cleared.
        if (model && pb::SourceOf(m_preview).kind != pb::SourceKind::Book) {
            if (window) {
                auto book = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Book>(window->GetBook());
                model->SetSource(book.Get());
            } else {
                model->SetSource(nullptr);
            }
        }
        SetupSourceButtons();
    } else if (name == u"Btn.Sheet") {
        // Unlike the book button, this one sets the source again even if it is already a single
        // sheet, because another sheet may be active now. A window without an active sheet leaves
        // the source as it is.
        if (model) {
            if (!window) {
                model->SetSource(nullptr);
            } else if (Spreadsheet::Sheet* sheet = window->ActiveSheet()) {
                auto source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(sheet);
                model->SetSource(source.Get());
            }
        }
        SetupSourceButtons();
    } else if (name == u"Btn.SelectedSheets") {
        SelectSheets();
    } else if (name == u"Btn.Portrait" || name == u"Btn.Landscape") {
        ApplyPageLayout(name == u"Btn.Landscape" ? 1 : 0);
    } else if (name == u"Btn.Prev" || name == u"Btn.Next") {
        if (m_preview) {
            const std::size_t page = m_preview->CurrentPage();
            // From no page, either arrow goes to the first. Stepping past the last page is refused
            // by SetPage, and the test for page > 0 keeps the unsigned number from wrapping.
            if (page == pb::kNone)
                m_preview->SetPage(0);
            else if (name == u"Btn.Next")
                m_preview->SetPage(page + 1);
            else if (page > 0)
                m_preview->SetPage(page - 1);
        }
    } else if (name == u"Btn.Print") {
        if (!m_preview)
            return;
        const CControlState& printers = Control(u"Combo.Printer");
        // Covers an empty printer list as well as a list with nothing selected.
        if (printers.selected >= printers.items.size()) {
            Spreadsheet::Application::Instance().ShowMsgBox(u"Please, install a Printer on your PC", 0, {});
            return;
        }
        // Print reports a failure as text, and an empty string means that there is nothing to tell
        // the user.
        const std::u16string failure = m_preview->Job().Print(printers.items[printers.selected]);
        if (!failure.empty())
            Spreadsheet::Application::Instance().ShowMsgBox(u"Printing failed: " + failure, 0, {});
    } else if (name == u"Btn.Printer") {
        const CControlState& printers = Control(u"Combo.Printer");
        if (openPrinterSettings && printers.selected < printers.items.size())
            openPrinterSettings(printers.items[printers.selected]);
    } else if (name == u"Btn.FitToPage") {
        if (Spreadsheet::Sheet* sheet = pb::SheetOfPage(m_preview))
            sheet->GetPageSetup().SetFitToPage(Control(name).pushed);
        // The sheet is looked up again because a page setup change makes the preview rebuild its
        // job, after which the page shown may belong to another sheet or to none. The button then
        // shows what the sheet really holds.
        Spreadsheet::Sheet* sheet = pb::SheetOfPage(m_preview);
        State(name).pushed = sheet && sheet->GetPageSetup().FitToPage();
    } else if (name == u"Btn.Margins") {
        if (m_preview)
            m_preview->SetShowMargins(Control(name).pushed);
    } else if (name == u"Btn.ZoomToWindow") {
        if (m_preview)
            m_preview->SetZoomToWindow(Control(name).pushed);
    }
}

void CSite::OnTextChanged(const std::u16string& name, const std::u16string& text)
{
    const pb::CPublishAfter publish(*this);
    // The text is kept even when the checks below reject it, so the box still shows what was
    // typed.
    State(name).text = text;
    if (name == kPageBox) {
        // Nine digits at most keep the number below 999,999,999 or equal to it, which fits even a
        // 32-bit size, so the sum below can't overflow.
        if (!m_preview || text.empty() || text.size() > 9 ||
            !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
            return;
        std::size_t n = 0;
        // Builds the number digit by digit: "12" gives 1, then 1 * 10 + 2 = 12, and page index 11
        // is shown if the job has at least 12 pages. Zero and numbers past the last page are
        // ignored.
        for (char16_t c : text)
            n = n * 10 + static_cast<std::size_t>(c - u'0');
        if (n >= 1 && n <= m_preview->PageCount())
            m_preview->SetPage(n - 1);
    } else if (name == kPageRange) {
        if (m_preview && m_preview->PreviewModel() && m_preview->PreviewModel()->Options())
            m_preview->PreviewModel()->Options()->pages = text;
    }
}

void CSite::OnSelectionChanged(const std::u16string& name, std::size_t index)
{
    const pb::CPublishAfter publish(*this);
    CControlState& state = State(name);
    // Also rejects the value for no selection, and makes the PaperList index below valid, since
    // the paper items were made from that list.
    if (index >= state.items.size())
        return;
    state.selected = index;
    Spreadsheet::Print::Options* options =
        m_preview && m_preview->PreviewModel() ? m_preview->PreviewModel()->Options() : nullptr;
    if (name == u"Combo.Paper") {
        if (!m_settingPaper)
            ApplyPaperType(PaperList()[index].code);
    } else if (name == u"Combo.Collated") {
        if (options)
            options->collate = index == 0;
    } else if (name == u"Combo.Printer") {
        if (m_preview)
            m_preview->Job().SelectPrinter(index);
    }
}

void CSite::OnSpinChanged(std::int32_t value)
{
    // Numbers outside the range are pulled to its nearest end: 0 becomes 1 and 70000 becomes
    // 64536. The spin button, the text box and the options then all get the same value.
    value = std::clamp(value, 1, pb::kMostCopies);
    State(kCopiesSpin).value = value;
    State(kCopies).text = pb::Number(static_cast<std::size_t>(value));
    if (m_preview && m_preview->PreviewModel() && m_preview->PreviewModel()->Options())
        m_preview->PreviewModel()->Options()->copies = value;
    Publish();
}

void CSite::OnEventFired(const EventService::CEvent& event)
{
    // Events that arrive while the bar is publishing are dropped, so its own updates aren't
    // handled as news. An event that OnControlEvent accepts goes no further either.
    if (m_publishing || OnControlEvent(event))
        return;
    const EventService::EventId id = event.GetId();
    if (id == Spreadsheet::EventTypes::Sheet_PageSettingsChanged) {
        UpdateLayoutButtons();
    } else if (id == Spreadsheet::Vba::EventTypes::PrintPreview_SourceChanged) {
        SetupSourceButtons();
        // A new source can have a different deciding sheet, so the orientation buttons are read
        // again along with the source buttons.
        UpdateLayoutButtons();
    } else if (id == Events::PreviewPageChanged) {
        UpdatePageBoxes();
    } else if (id == Events::PreviewPagesChanged) {
        // The preview sends this event at the end of each rebuild, including one caused by changed
        // options, so the copies are read again as well as the page boxes.
        UpdatePageBoxes();
        UpdateCopies();
    } else if (id == Events::PreviewMarginsToggled) {
        // Taken from the preview and not from the last click, so the button also follows a change
        // made by other code.
        State(u"Btn.Margins").pushed = m_preview && m_preview->ShowMargins();
    } else if (id == Events::PreviewZoomToggled) {
        State(u"Btn.ZoomToWindow").pushed = m_preview && m_preview->ZoomToWindow();
    }
    Publish();
}

} // namespace PrintLib::PrintBar
