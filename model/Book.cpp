/*
 * Implements the workbook object that owns the sheets, windows, names, styles, macro project and
 * calculation settings, and ties them together through events. The constructor creates the parts
 * and subscribes to their senders; from then on OnEventFired reacts to what they report, wiring up
 * added sheets, marking the book modified and passing news on as book events. Cell changes arrive
 * through OnCellChanged and count only once StartEmpty or Open has set m_opened; while events are
 * switched off they are gathered as merged ranges and announced when events come back. Closing
 * runs through AskSave, the windows and the application, with m_closing guarding against a second
 * pass.
 */
#include "model/Book.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "foundation/SheetName.h"
#include "model/Application.h"
#include "model/AppSwitches.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Expressions.h"
#include "model/Factory.h"
#include "model/FormattedValue.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/HyperlinkFollowing.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/MenuCommands.h"
#include "model/MenuControl.h"
#include "model/ModelEventTypes.h"
#include "model/Names.h"
#include "model/NumberFormats.h"
#include "model/PaneLayout.h"
#include "model/PrintSources.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "model/TableStyle.h"
#include "model/Theme.h"
#include "platform/DigestedFile.h"
#include "model/View.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/Project.h"
#include "model/vba/VbaEvents.h"

#include <random>

namespace Spreadsheet {

namespace {

// AddDocumentModule writes these into the VB_Base attribute: the first for the book's own module,
// the second for the module of each added sheet.
constexpr std::u16string_view WorkbookClassId = u"0{00020819-0000-0000-C000-000000000046}";
constexpr std::u16string_view SheetClassId = u"0{00020820-0000-0000-C000-000000000046}";

// Same rows and side by side, or same columns and one above the other.
bool Touches(const _st_range& a, const _st_range& b)
{
    // Equal rows mean the ranges can only meet side by side: columns 1 to 1 and 2 to 3 touch
    // because 1 + 1 equals 2. The sum is made in 64 bits so that the added one cannot overflow a
    // 32-bit coordinate.
    if (a.first.row == b.first.row && a.last.row == b.last.row)
        return int64_t{a.last.column} + 1 == b.first.column || int64_t{b.last.column} + 1 == a.first.column;
    if (a.first.column == b.first.column && a.last.column == b.last.column)
        return int64_t{a.last.row} + 1 == b.first.row || int64_t{b.last.row} + 1 == a.first.row;
    return false;
}

// The smallest rectangle around both. For ranges that touch, or where one contains the other, it
// covers exactly their cells; for ranges lying apart it also takes in the cells between them.
_st_range Union(const _st_range& a, const _st_range& b)
{
    return _st_range({std::min(a.first.row, b.first.row), std::min(a.first.column, b.first.column)},
                     {std::max(a.last.row, b.last.row), std::max(a.last.column, b.last.column)});
}

// Merges the range at index into the valid ranges stored before it, again and
// again while it grows; a range merged away becomes a free place.
void MergeBackwards(std::deque<_st_range>& list, std::size_t index)
{
    // After a merge the grown range lives at j, so the search starts again from 0 with j as the
    // new index. The index falls with every merge, so the loop ends.
    for (std::size_t j = 0; j < index;) {
        const _st_range& grown = list[index];
        const _st_range& stored = list[j];
        if (stored.IsValid() && (stored.Contains(grown) || grown.Contains(stored) || Touches(stored, grown))) {
            // The union is stored before the old place is emptied, because grown still refers to
            // that place.
            list[j] = Union(stored, grown);
            list[index] = _st_range();
            index = j;
            j = 0;
            continue;
        }
        ++j;
    }
}

std::vector<std::uint8_t> RandomSerial()
{
    std::random_device source;
    std::vector<std::uint8_t> serial(Book::SerialSize);
    // Each byte takes the low eight bits of a draw of its own.
    for (auto& byte : serial)
        byte = static_cast<std::uint8_t>(source() & 0xFF);
    return serial;
}

} // namespace

void CalculationProperties::SetCalculation(std::int32_t mode)
{
    // Setting the mode already in force sends no event, so the book, which subscribes to this
    // object, runs OnCalculationPropertiesChanged only for a real change.
    if (mode == calcMode)
        return;
    calcMode = mode;
    FireEvent(Event(EventTypes::CalculationProperties_Changed));
}

Book::Book()
    : m_borders(MakeShared<DynamicArray<Border>>())
    , m_fills(MakeShared<DynamicArray<Fill>>())
    , m_fonts(MakeShared<DynamicArray<Font>>())
    , m_styles(MakeShared<DynamicArray<Style>>())
    , m_cellStyleFormats(MakeShared<DynamicArray<Style>>())
    , m_cellStyles(MakeShared<DynamicArray<CellStyle>>())
    , m_incrementalStyles(MakeShared<DynamicArray<IncrementalStyle>>())
    , m_tableStyleDescriptors(MakeShared<Tables::StyleDescriptors>())
    , m_console(MakeShared<Console>())
{
    // The parts made here receive a pointer to a book that is still being built, so their
    // constructors can rely only on what was set up before them.
    m_sheets = SharedPtr<Sheets>::Adopt(new Sheets(this));
    m_windows = MakeShared<Windows>();
    m_expressions = SharedPtr<Expressions>::Adopt(new Expressions(this));
    m_externalLinks = MakeShared<ExternalLinks::Links>(this);
    m_names = SharedPtr<Names>::Adopt(new Names(this, Names::BookScope));
    SetNumberFormats(MakeShared<NumberFormats>());
    Factory& factory = Factory::Current();
    // The project has to exist before AddDocumentModule below, which inserts the book's module
    // into it.
    m_project = SharedPtr<Vba::Project>::Adopt(factory.CreateProject(this));
    m_theme = SharedPtr<Theme::Theme>::Adopt(factory.CreateTheme());

    // These senders feed OnEventFired. A sheet's own sender and its names are subscribed to later,
    // when Sheets_SheetAdded arrives.
    Subscribe(&AppSwitches::Current().Sender());
    Subscribe(&m_sheets->Sender());
    Subscribe(m_names.Get());
    Subscribe(m_project.Get());
    Subscribe(&m_calculation);

    AddDocumentModule(*this, m_codeName, WorkbookClassId);
    m_serial = RandomSerial();
    m_modified = 0; // a new book has nothing to save yet
}

void Book::OnCreated()
{
    // Virtual calls reach the layers only once they are built.
    BuildBuiltinCellStyles();
    // Building the styles may have marked the book as changed. The flag is written directly, so no
    // Book_Changed event goes out.
    m_modified = 0;
}

Book::~Book()
{
    // Handles answer "gone" from here on, while the parts still go.
    m_life.reset();
    // A book released without closing (a failed load) must not stay active.
    if (Application* app = Application::Existing())
        app->ForgetBook(this);
    // Members are destroyed after this body, so the subscriptions end first; otherwise an event
    // sent by a part on its way out could reach a book already half gone.
    UnsubscribeAll();
    m_activeWindow = nullptr;
}

void Book::Accept(Visitors::Vba::ModuleOwner& visitor)
{
    ModuleOwner::Accept(visitor);
    visitor.Visit(*this);
}

void Book::Accept(Visitors::Vba::ModuleOwner& visitor) const
{
    ModuleOwner::Accept(visitor);
    visitor.Visit(*this);
}

void Book::SetCodeName(const std::u16string& codeName)
{
    Vba::ObjectModule* module = Module();
    // The comparison ignores case, so going from Book1 to BOOK1 stores the new code name but
    // leaves the module's name as it is. An empty code name never renames the module.
    const bool rename = module && !codeName.empty() && !Utils::EqualsNoCase(module->Name(), codeName);
    if (rename) {
        // The clash is checked before anything is stored, so a refused name leaves both the code
        // name and the module unchanged.
        if (const Vba::Project* project = module->Project(); project && project->Modules().Named(codeName, module))
            throw Exception(u"Another module is already named " + codeName);
    }
    m_codeName = codeName;
    if (rename)
        module->SetName(codeName);
}

// Creates the code module that stands behind the book or a sheet, enters it in the project and
// links it to its owner. It needs m_project, and the caller chooses the class identifier.
void Book::AddDocumentModule(Vba::ModuleOwner& owner, const std::u16string& name, std::u16string_view classId)
{
    auto module = SharedPtr<Vba::ObjectModule>::Adopt(Factory::Current().CreateObjectModule());
    m_project->Modules().Insert(module);
    module->SetName(name);
    // Text values carry their own quotation marks, so the name Sheet1 is stored with quotes around
    // it, while True and False are stored bare.
    const std::pair<std::u16string, std::u16string> attributes[] = {
        {u"VB_Name", u"\"" + name + u"\""},
        {u"VB_Base", u"\"" + std::u16string(classId) + u"\""},
        {u"VB_GlobalNameSpace", u"False"},
        {u"VB_Creatable", u"False"},
        {u"VB_PredeclaredId", u"True"},
        {u"VB_Exposed", u"True"},
        {u"VB_TemplateDerived", u"False"},
        {u"VB_Customizable", u"True"},
    };
    for (const auto& [key, value] : attributes)
        module->Attributes().Insert(MakeShared<Vba::ModuleAttribute>(key, value));
    // The owner receives a plain pointer. The local reference ends with this function, so the
    // module lives on through the project's collection.
    owner.SetModule(module.Get());
}

// The format number is ignored here: the result is the value's plain text.
void Book::FormatValue(FormattedValue& result, std::uint16_t, const _st_variant& value) const
{
    result = FormattedValue(value.ToString());
}

void Book::FormatValue(std::u16string& result, std::uint16_t, const _st_variant& value) const
{
    result = value.ToString();
}

// This reader and the ones below answer with an empty reference or list whatever the text holds.
_st_ref Book::ReferenceFromText(const Utils::CStringRef&, std::uint16_t) const { return {}; }

_st_ref Book::ReferenceFromText(const Utils::CStringRef&) const { return {}; }

std::vector<_st_range> Book::ParseRanges(const std::u16string&) const { return {}; }

// Bit 1 of the flags leaves out the sheet name and bit 2 chooses R1C1 notation, so flags 3 gives a
// bare R1C1 range. References into other books are written by ExternalReferenceText, which does
// not look at bit 1.
std::u16string Book::ReferenceText(const _st_ref& reference, unsigned flags) const
{
    const bool r1c1 = (flags & 2) != 0;
    if (reference.book != _st_ref::ThisBook)
        return ExternalReferenceText(reference, r1c1);
    std::u16string text;
    const bool valid = reference.IsValid();
    // An invalid reference still gets its sheet's name if the sheet exists, giving for example
    // Sheet1!#REF!. If the sheet is not found, the prefix is dropped.
    if (!(flags & 1) && (reference.IsArea() || !valid)) {
        if (const Sheet* sheet = m_sheets->Item(reference.sheet)) {
            AppendSheetName(text, sheet->Name());
            text += u'!';
        }
    }
    if (reference.IsArea() && valid)
        text += reference.range.ToString(r1c1);
    else if (!valid)
        text += u"#REF!";
    return text;
}

void Book::PrintOut(const Print::Options& options)
{
    if (Application* application = Application::Existing())
        application->PrintOut(Print::Source::Book(this), options);
}

// Here reference.book is a position in the external links. An invalid reference, a position past
// the end or a link that is not a book all end as #REF!.
std::u16string Book::ExternalReferenceText(const _st_ref& reference, bool r1c1) const
{
    const auto* source = reference.IsValid() && reference.book < m_externalLinks->Count()
                             ? dynamic_cast<const ExternalLinks::Book*>(m_externalLinks->Item(reference.book).Get())
                             : nullptr;
    if (!source)
        return u"#REF!";
    std::u16string text = ExternalLinks::Links::ReferencePrefix(reference.book);
    if (reference.IsName()) {
        // For a name, reference.sheet is not a sheet but the name's position in the source book's
        // list, which may hold empty places.
        if (reference.sheet >= source->names.size() || !source->names[reference.sheet])
            return u"#REF!";
        return text + u'!' + source->names[reference.sheet]->name;
    }
    if (reference.IsArea()) {
        // A sheet position beyond the known sheet names leaves that part out; the book prefix and
        // the range are still written.
        if (reference.sheet < source->sheetNames.size()) {
            AppendSheetName(text, source->sheetNames[reference.sheet]);
            text += u'!';
        }
        text += reference.range.ToString(r1c1);
    }
    return text;
}

// Reports the recorded ranges sheet by sheet and leaves them recorded, so AnnounceRecordedChanges
// will still announce them. Both parameters are ignored. Invalid entries are the free places
// MergeBackwards leaves.
void Book::Calculate(bool /*full*/, std::uint16_t /*sheet*/)
{
    for (const ChangedRanges& list : m_changedRanges)
        for (const _st_range& range : list.ranges)
            if (range.IsValid())
                OnChangedRange(_st_ref(list.sheet, range));
}

void Book::SetModified(bool modified, bool deep)
{
    // A deep clear reaches the parts even when the book's own flag is clear.
    if (!modified && deep) {
        for (std::uint32_t i = 0; i < m_sheets->Count(); ++i)
            m_sheets->Item(i)->MarkModified(false);
        m_project->SetChanged(false);
        m_names->ClearModified();
    }
    // Only a real change of the flag goes further, so Book_Changed is sent once however many cells
    // are edited in a row.
    if (static_cast<std::uint8_t>(modified) == m_modified)
        return;
    m_modified = modified;
    FireSimple(EventTypes::Book_Changed);
}

// True means the caller may go on and close: nothing was changed, the save worked, or the user
// chose not to save. Cancelling or a failed save gives false.
bool Book::AskSave()
{
    if (!m_modified)
        return true;
    // Without an application nobody can be asked: the close is cancelled.
    Application* application = Application::Existing();
    // The book as the user knows it: its title, else its name; a name that
    // is a path (the program's own book) by its last part.
    const std::u16string& name = Name();
    // Without a slash find_last_of answers npos, and npos + 1 wraps to 0, so the whole name is
    // kept; dir/Plan becomes Plan.
    const std::u16string shown = name.substr(name.find_last_of(u'/') + 1);
    const int answer = !application ? Application::AnswerCancel : application->MsgBox(
        u"File '" + shown + u"' was changed. Do you want to save the changes?", 35, u"");
    if (answer == Application::AnswerYes) {
        // Only a save that worked lets the caller go on and close.
        if (!SaveCommand())
            return false;
        SetModified(false, false);
        return true;
    }
    if (answer == Application::AnswerNo) {
        // Declining the save clears the flag too, so a later question about the same changes is
        // not asked.
        SetModified(false, false);
        return true;
    }
    return false;
}

bool Book::SaveCommand() { return Save(); }

bool Book::LoadFromPath(const std::u16string&) { return false; }

bool Book::LoadFromStream(Stream&, const std::u16string&, const std::u16string&) { return false; }

void Book::OnImported() { FireSimple(EventTypes::Book_Import); }

// Filling the book may have marked it and its parts as changed, hence the deep clear. The answer
// goes to Load, which closes the active window when it is false.
bool Book::OnLoaded()
{
    SetModified(false, true);
    return true;
}

void Book::ActivateIfNoneActive()
{
    Application* application = Application::Existing();
    if (application && !application->ActiveBook())
        Activate();
}

void Book::OnOpened()
{
    // Calculation comes before the open procedure, so that its code meets calculated values.
    // Manual mode wins over fullCalcOnLoad.
    if (m_calculation.fullCalcOnLoad && m_calculation.calcMode != CalculationProperties::Manual)
        Calculate(true, NoSheet);
    RunOpenProcedure();
}

bool Book::Close()
{
    // A call that comes back while the book is already closing counts as success, so the close
    // does not start twice.
    if (m_closing)
        return true;
    // Sent before the question, so listeners hear it even when the user then cancels; Book_Close
    // follows only when the close goes ahead.
    FireSimple(EventTypes::Book_BeforeClose);
    if (!AskSave())
        return false;
    const SharedPtr<Book> hold(this); // the books collection may hold the last reference
    m_closing = true;
    FireSimple(EventTypes::Book_Close);
    // Runs from the last window to the first, because a closing window may leave the collection
    // and would shift those after it. RemoveWindow sees m_closing and does not call Close again
    // for the last one.
    for (unsigned i = m_windows->Count(); i-- > 0;)
        if (SharedPtr<Window> window = m_windows->Item(i))
            window->Close();
    if (Application* application = Application::Existing())
        application->RemoveBook(this);
    m_closing = false;
    return true;
}

// Closes without asking and without Book_BeforeClose: changes are dropped, and nothing here can
// cancel it. The guard, the hold and the backward loop serve as in Close.
void Book::Discard()
{
    if (m_closing)
        return;
    const SharedPtr<Book> hold(this);
    m_closing = true;
    FireSimple(EventTypes::Book_Close);
    for (unsigned i = m_windows->Count(); i-- > 0;)
        if (SharedPtr<Window> window = m_windows->Item(i))
            window->CloseUnasked();
    if (Application* application = Application::Existing())
        application->RemoveBook(this);
    m_closing = false;
}

void Book::Activate()
{
    if (Application* application = Application::Existing())
        application->SetActiveBook(this);
}

// Testing the book's flag first spares the call for each further cell once the book is marked.
void Book::OnCellChangedHook(Cell& cell)
{
    if (cell.IsModified() && !m_modified)
        SetModified(true, false);
}

// This text and the three below are empty for every argument.
std::u16string Book::FormulaText(const Formula&) const { return {}; }

std::u16string Book::NameFormulaText(const DefinedName&) const { return {}; }

std::u16string Book::CellFormulaText(const Cell&) const { return {}; }

std::u16string Book::ArrayFormulaText(const ArrayFormula&) const { return {}; }

void Book::SetName(const std::u16string& name)
{
    // Case is ignored, so a name that differs only in case is not stored and sends no event.
    // SetDataFilePath below compares exactly.
    if (Utils::EqualsNoCase(name, m_name))
        return;
    m_name = name;
    FireSimple(EventTypes::Book_NameChanged);
}

void Book::SetDataFilePath(const std::u16string& path)
{
    if (path == m_dataFilePath)
        return;
    m_dataFilePath = path;
    FireSimple(EventTypes::Book_NameChanged);
}

void Book::SetSourceFile(const std::u16string& path, std::shared_ptr<Platform::DigestedFile> file)
{
    m_sourceDigestPath = path;
    // The digest is read before the pointer is moved away on the next line. Without a file it is
    // 0.
    m_sourceDigest = file ? file->Digest() : 0;
    m_sourceFile = std::move(file);
}

void Book::SetFullPath(const std::u16string& path)
{
    if (path == m_fullPath)
        return;
    m_fullPath = path;
    // The name is the part after the last slash: /a/Plan.xlsx gives Plan.xlsx, and a path without
    // a slash is the name itself. Moving to /b/Plan.xlsx changes the path but not the name, so
    // SetName sends nothing.
    const std::size_t slash = path.find_last_of(u'/');
    SetName(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

void Book::Load()
{
    // A book needs a window before OnLoaded runs, so one is made if loading brought none, and the
    // first becomes active if none is.
    if (m_windows->Empty())
        m_windows->Add(GetViewFactory().CreateWindow(*this));
    if (!m_activeWindow) {
        Utils::Assert(m_windows->Count() > 0, u"Load: Invalid count of windows");
        SetActiveWindow(m_windows->Item(0).Get());
    }
    if (!OnLoaded()) {
        // The local reference keeps the window alive after it stops being the active one, so that
        // it can still be closed.
        const SharedPtr<Window> window(m_activeWindow);
        SetActiveWindow(nullptr);
        if (window)
            window->Close();
    }
}

void Book::StartEmpty()
{
    // Set before the hook, so that cells the hook changes already pass the m_opened test in
    // OnCellChanged.
    m_opened = 1;
    OnStartedEmpty();
}

void Book::Open()
{
    Utils::Assert(m_windows.Get() != nullptr, u"Invalid Windows pointer");
    for (unsigned i = m_windows->Count(); i-- > 0;)
        if (SharedPtr<Window> window = m_windows->Item(i))
            window->SetVisible(true);
    if (SharedPtr<Window> first = m_windows->Item(0))
        first->Activate();
    ActivateIfNoneActive();
    // Set before Book_Open and the open procedure, so that cell changes made by either are
    // reported or recorded instead of being ignored.
    m_opened = 1;
    FireSimple(EventTypes::Book_Open);
    Application* application = Application::Existing();
    // If the application was visible and the open procedure hid it, it is shown again; one that
    // was hidden beforehand stays as the procedure left it. A true visibleBefore also proves that
    // application is not null.
    const bool visibleBefore = application && application->IsVisible();
    OnOpened();
    if (visibleBefore && !application->IsVisible())
        application->SetVisible(true);
}

bool Book::ExportData(const std::u16string& path)
{
    // The program's packed book names the executable as its path: writing
    // data there would destroy the program.
    if (!path.empty() && IsRunningExecutable(path))
        return Export(std::u16string());
    return Export(path);
}

void Book::FollowHyperlink(HyperlinkData& link)
{
    BookHyperlinkServices services(*this);
    link.Follow(services);
}

Window* Book::ActiveWindow() const
{
    // Without an active window the first one is answered but not made active, so this can give a
    // window while m_activeWindow is still null.
    if (m_activeWindow)
        return m_activeWindow;
    return m_windows->Empty() ? nullptr : m_windows->Item(0).Get();
}

void Book::SetActiveWindow(Window* window)
{
    if (window == m_activeWindow)
        return;
    if (Window* old = m_activeWindow) {
        // The old window is unsubscribed and forgotten before it is told, so code run by
        // OnActivate(false) finds no active window rather than the one being left.
        Unsubscribe(old);
        m_activeWindow = nullptr;
        old->OnActivate(false);
    }
    // Stored before OnActivate(true), so a window that answers by making itself active again ends
    // at the comparison above.
    m_activeWindow = window;
    if (window) {
        Subscribe(window);
        window->OnActivate(true);
    }
}

// Forgets the window and, when none is left, closes the book. During Close or Discard m_closing
// suppresses that second close. A window that is not in the collection is simply not removed.
void Book::RemoveWindow(Window* window)
{
    if (window == m_activeWindow) {
        Unsubscribe(window);
        m_activeWindow = nullptr;
    }
    const unsigned index = m_windows->IndexOf(window);
    if (index != Utils::Invalid<unsigned>)
        m_windows->RemoveAt(index);
    if (m_windows->Empty() && !m_closing)
        Close();
}

void Book::SetNumberFormats(SharedPtr<NumberFormats> formats)
{
    // Null is accepted and leaves the book without number formats; StyleNumberFormatKind tests for
    // that.
    m_numberFormats = std::move(formats);
    if (m_numberFormats)
        m_numberFormats->SetBook(this);
}

std::uint16_t Book::NewNameId() const
{
    // The usual case is one above the highest identifier seen, so with 1, 2 and 3 given out and 2
    // removed the answer is 4. Nothing is reserved: the highest moves only when Names_NameAdded
    // arrives, so two calls without an added name between them give the same number.
    if (m_highestNameId < LastNameId)
        return static_cast<std::uint16_t>(m_highestNameId + 1);
    // Every identifier taken: refused at once, not after a search through
    // them all for each name a long list adds.
    std::size_t held = m_names->Count();
    // Book names and sheet names share one range of identifiers, so both kinds are counted here
    // and searched below.
    for (std::uint32_t i = 0; i < m_sheets->Count(); ++i)
        held += m_sheets->Item(i)->GetNames().Count();
    if (held >= LastNameId)
        throw Exception(u"The book has too many defined names");
    // The top is used up: reuse the lowest identifier no name holds, never
    // one that would overwrite a name.
    auto used = [this](std::uint16_t id) {
        if (m_names->ItemById(id))
            return true;
        for (std::uint32_t i = 0; i < m_sheets->Count(); ++i)
            if (m_sheets->Item(i)->GetNames().ItemById(id))
                return true;
        return false;
    };
    // The counter is wider than the identifier, so the loop would end even if LastNameId were the
    // largest 16-bit value.
    for (std::uint32_t id = 1; id <= LastNameId; ++id)
        if (!used(static_cast<std::uint16_t>(id)))
            return static_cast<std::uint16_t>(id);
    throw Exception(u"The book has too many defined names");
}

// Gives a function name its number, which is its position in m_functionNames; a name registered
// before gets its old number back. The assertion demands that the highest number handed out is
// 0xFFFE.
std::uint16_t Book::RegisterFunctionName(const std::u16string& name)
{
    if (auto it = m_functionIndex.find(name); it != m_functionIndex.end())
        return it->second;
    Utils::Assert(m_functionNames.size() < 0xFFFF, u"RegisterFunctionName: Too many unknown function names");
    const auto index = static_cast<std::uint16_t>(m_functionNames.size());
    m_functionNames.push_back(name);
    m_functionIndex.emplace(name, index);
    return index;
}

const std::u16string& Book::FunctionName(std::uint16_t index) const
{
    // Static because the function returns a reference, which must outlive the call when the index
    // is unknown.
    static const std::u16string empty;
    return index < m_functionNames.size() ? m_functionNames[index] : empty;
}

void Book::MarkModified() { SetModified(true, false); }

void Book::ActivateSheet(Sheet& sheet)
{
    if (Window* window = ActiveWindow())
        window->ActiveSheet(&sheet);
}

void Book::OnCellChanged(Cell& cell)
{
    // Until the book is opened, cell changes are the load filling it and are neither reported nor
    // recorded.
    if (!m_opened)
        return;
    if (AppSwitches::Current().EnableEvents()) {
        OnCellChangedHook(cell);
        FireEvent(Object_Event<Cell>(&cell, EventTypes::Cell_ValueChanged));
        return;
    }
    // With events off, only cells without a formula are recorded, to be announced when events are
    // switched on again.
    if (cell.HasFormula())
        return;
    const _st_address address = cell.Address();
    RecordChange(address.sheet, _st_range(address.point));
}

void Book::RecordChange(std::uint16_t sheet, const _st_range& range)
{
    if (sheet == NoSheet)
        return;
    // A list's position is its sheet number, so missing ones are filled in: a first change on
    // sheet 3 creates lists 0 to 3, the first three empty.
    while (m_changedRanges.size() <= sheet) {
        ChangedRanges entry;
        entry.sheet = static_cast<std::uint16_t>(m_changedRanges.size());
        m_changedRanges.push_back(std::move(entry));
    }
    std::deque<_st_range>& list = m_changedRanges[sheet].ranges;
    for (const _st_range& stored : list)
        if (stored.IsValid() && stored.Contains(range))
            return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // With A1 recorded, a change of A2 makes A1:A2, and B1:B2 then makes A1:B2, all in one
        // place. The grown range may now reach earlier entries, which is why MergeBackwards
        // follows.
        if (list[i].IsValid() && (range.Contains(list[i]) || Touches(list[i], range))) {
            list[i] = Union(list[i], range);
            MergeBackwards(list, i);
            return;
        }
    }
    // Places emptied by earlier merges are filled before the list grows, so at the bound below
    // every place holds a valid range.
    for (_st_range& place : list) {
        if (!place.IsValid()) {
            place = range;
            return;
        }
    }
    // Each change looks at every range of its sheet, so scattered changes
    // would cost quadratic time: past a bound the sheet's ranges give way to
    // the one range that holds them all, which still covers every change.
    if (list.size() >= MaxRecordedRanges) {
        _st_range bounds = range;
        for (const _st_range& stored : list)
            if (stored.IsValid())
                bounds = Union(bounds, stored);
        list.assign(1, bounds);
        return;
    }
    list.push_back(range);
}

void Book::AnnounceRecordedChanges()
{
    if (m_changedRanges.empty())
        return;
    // The lists are taken out first, so that changes recorded by listeners go into new lists and
    // do not disturb the loops below.
    const std::vector<ChangedRanges> lists = std::move(m_changedRanges);
    m_changedRanges.clear();
    // Listeners get all the changes in one event before OnChangedRange runs for the single ranges.
    FireEvent(Events::Book::RangeChanged(this, lists));
    for (const ChangedRanges& list : lists)
        for (const _st_range& range : list.ranges)
            if (range.IsValid())
                OnChangedRange(_st_ref(list.sheet, range));
}

_st_ref Book::ResolveReference(const std::u16string&) const { return {}; }

_st_ref Book::ResolveReference(std::u16string_view) const { return {}; }

std::uint8_t Book::StyleNumberFormatKind(std::uint16_t styleIndex) const
{
    const Style* style = m_styles->Item(styleIndex);
    // Answers 0 for an unknown style, for a style without a number format and when the book has no
    // formats.
    if (!style || style->numFmt == Style::None || !m_numberFormats)
        return 0;
    return m_numberFormats->FormatKind(style->numFmt);
}

// An index without a style is ignored, here and in the two functions below.
void Book::AddStyleReference(std::uint16_t styleIndex)
{
    if (Style* style = m_styles->Item(styleIndex))
        style->usage.Increment();
}

void Book::AddStyleReferences(std::uint16_t styleIndex, std::uint32_t count)
{
    if (Style* style = m_styles->Item(styleIndex))
        style->usage.Add(count);
}

void Book::ReleaseStyleUse(std::uint16_t styleIndex)
{
    if (Style* style = m_styles->Item(styleIndex))
        style->usage.Release();
}

bool Book::CellDisplayText(const _st_address& address, std::u16string& text) const
{
    const auto* sheet = dynamic_cast<const Datasheet*>(m_sheets->Item(address.sheet));
    const Cell* cell = sheet ? sheet->FindCell(address.point.row, address.point.column) : nullptr;
    // False covers a missing sheet, one that is not a datasheet and a cell that does not exist;
    // text is then left as it was.
    if (!cell)
        return false;
    const Style* style = cell->StyleIndex() != Cell::NoIndex ? m_styles->Item(cell->StyleIndex()) : nullptr;
    // A cell without a style, or whose style names no number format, is shown with format 0.
    const std::uint16_t format = style && style->numFmt != Style::None ? style->numFmt : 0;
    FormatValue(text, format, cell->Value());
    return true;
}

RichText::CellTextChange Book::DescribeEvent(const EventService::CEvent& event) const
{
    const EventService::EventId id = event.GetId();
    if (id == EventTypes::Cell_ValueChanged) {
        // The event's identifier is what makes the cast valid. With no cell attached the place of
        // the change is unknown, so all text counts as changed.
        if (const Cell* cell = static_cast<const Object_Event<Cell>&>(event).Sender())
            return {RichText::CellTextChange::CellChanged, cell->Address()};
        return {RichText::CellTextChange::AllChanged, {}};
    }
    if (id == EventTypes::Book_RangeChanged || id == EventTypes::Book_Calculate)
        return {RichText::CellTextChange::AllChanged, {}};
    return {};
}

ViewFactory& Book::GetViewFactory() { return Factory::Current(); }

const EventService::CSender* Book::SheetsSender() const { return &m_sheets->Sender(); }

std::uint16_t Book::CodePage() const
{
    const Application* application = Application::Existing();
    return application ? application->CodePage() : 0;
}

void Book::UpdateControl(Menu::Control& control)
{
    const std::u16string& command = control.Tag();
    if (Utils::EqualsNoCase(command, Menu::Commands::FileExport)) {
        // Exporting needs changes to write and a path to write them to; the command below needs
        // only the changes. Other commands are left to the active window.
        control.SetEnabled(m_modified && !m_fullPath.empty());
    } else if (Utils::EqualsNoCase(command, Menu::Commands::FileExportAs)) {
        control.SetEnabled(m_modified != 0);
    } else if (Window* window = ActiveWindow()) {
        window->UpdateControl(control);
    }
}

void Book::FireSimple(EventService::EventId id) { FireEvent(Event(id)); }

void Book::OnEventFired(const EventService::CEvent& event)
{
    using namespace Vba::EventTypes;
    // The identifier decides which event type the casts below assume, so a sender must pair each
    // identifier with the matching type.
    const EventService::EventId id = event.GetId();
    if (id == EventTypes::Sheets_SheetAdded) {
        Sheet* sheet = static_cast<const Object_Event<Sheet>&>(event).Sender();
        Utils::Assert(sheet != nullptr, u"OnEventFired: Invalid sheet pointer");
        Subscribe(&sheet->Sender());
        Subscribe(&sheet->GetNames());
        // The module takes the sheet's code name, or its tab name when the code name is empty.
        AddDocumentModule(*sheet, sheet->CodeName().empty() ? sheet->Name() : sheet->CodeName(), SheetClassId);
        FireSimple(EventTypes::Book_StructureChanged);
        OnSheetStructureChanged();
    } else if (id == EventTypes::Sheets_SheetRemoved) {
        Sheet* sheet = static_cast<const Object_Event<Sheet>&>(event).Sender();
        Utils::Assert(sheet != nullptr, u"OnEventFired: Invalid sheet pointer");
        // Undoes what adding the sheet set up: both subscriptions end, and its module leaves the
        // project if it is still listed there.
        Unsubscribe(&sheet->GetNames());
        Unsubscribe(&sheet->Sender());
        if (Vba::ObjectModule* module = sheet->Module()) {
            const unsigned index = m_project->Modules().IndexOf(module);
            if (index != Utils::Invalid<unsigned>)
                m_project->Modules().RemoveAt(index);
        }
    } else if (id == EventTypes::Sheets_OrderChanged) {
        FireSimple(EventTypes::Book_StructureChanged);
        OnSheetStructureChanged();
    } else if (id == EventTypes::Names_NameAdded) {
        const DefinedName* name = static_cast<const Object_Event<DefinedName>&>(event).Sender();
        // The highest identifier only rises, also for names that bring their own number, and
        // removing a name does not lower it. NewNameId builds on this.
        if (name && name->Identifier() > m_highestNameId)
            m_highestNameId = name->Identifier();
        // Names, tab names and which sheets are hidden are saved with the
        // book's data: a change of them alone is a change the close must
        // ask about.
        MarkModified();
    } else if (id == EventTypes::Names_NameRemoved) {
        OnNamesChanged();
        MarkModified();
    } else if (id == EventTypes::Sheet_NameChanged || id == EventTypes::Sheet_VisibilityChanged ||
               id == Modules_ModuleAdded || id == Modules_ModuleRemoved || id == Forms_FormAdded ||
               id == Forms_FormRemoved) {
        // Modules and forms share the structure event but do not mark the book as modified here.
        if (id == EventTypes::Sheet_NameChanged || id == EventTypes::Sheet_VisibilityChanged)
            MarkModified();
        FireSimple(EventTypes::Book_StructureChanged);
    } else if (id == EventTypes::Sheet_PageSettingsChanged) {
        // Passed on unchanged, so the book's listeners need not subscribe to each sheet.
        FireEvent(event);
    } else if (id == EventTypes::CalculationProperties_Changed) {
        OnCalculationPropertiesChanged();
    } else if (id == EventTypes::Layout_SelectionChanged) {
        const auto* pane = Cast::To<PaneLayout>(static_cast<const Object_Event<Object>&>(event).Sender());
        const View* view = pane ? pane->OwnerView() : nullptr;
        // Only a selection in the active window counts. The comparison uses m_activeWindow itself,
        // not the first window that ActiveWindow falls back to.
        if (view && m_activeWindow && view->GetWindow() == m_activeWindow)
            if (auto* datasheet = Cast::To<Datasheet>(view->GetSheet()))
                datasheet->OnSelectionChanged();
    } else if (id == EventTypes::Application_EnableEventsChanged) {
        // Switching events off needs no action here; switching them on announces what RecordChange
        // gathered meanwhile.
        if (AppSwitches::Current().EnableEvents())
            AnnounceRecordedChanges();
    }
}

// Joins the ranges with single spaces; an empty list gives an empty text. Only bit 2 of the flags
// matters, choosing R1C1 notation as in ReferenceText.
std::u16string RangesToText(const std::vector<_st_range>& ranges, unsigned flags)
{
    std::u16string text;
    for (const _st_range& range : ranges) {
        if (!text.empty())
            text += u' ';
        text += range.ToString((flags & 2) != 0);
    }
    return text;
}

} // namespace Spreadsheet
