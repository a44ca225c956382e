/*
 * Implements what a book's sheets have in common: names, activation, visibility, the modified
 * mark, print settings, protection and the relaying of events. Setters that send an event store
 * the new value first, so receivers already read the new state. Changes made inside the page
 * setup, the shapes and the protection options arrive in OnEventFired through the subscriptions
 * and go out again through m_sender. A sheet may have no book, so methods that need one test
 * m_book first.
 */
#include "model/Sheet.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "foundation/Invalid.h"
#include "foundation/ObjectEvent.h"
#include "model/BookServices.h"
#include "model/Application.h"
#include "model/Exception.h"
#include "model/ModelEventTypes.h"
#include "model/OleObject.h"
#include "model/PrintHeaders.h"
#include "model/PrintSources.h"
#include "model/ProtectionEvents.h"
#include "model/ProtectionOptions.h"
#include "model/ShapeEvents.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"

namespace Spreadsheet {

namespace {
// The digits are plain ASCII, so each char widens to the same UTF-16 character: index 3 gives
// "Sheet3".
std::u16string DefaultCodeName(uint32_t sheetIndex)
{
    std::u16string name = u"Sheet";
    for (char c : std::to_string(sheetIndex))
        name += static_cast<char16_t>(c);
    return name;
}
} // namespace

Sheet::Sheet(BookServices* book, uint32_t sheetIndex)
    : m_book(book)
    , m_codeName(DefaultCodeName(sheetIndex))
    , m_headers(MakeShared<SheetHeaders>())
    , m_sheetIndex(sheetIndex)
    , m_names(SharedPtr<Names>::Adopt(new Names(book, sheetIndex)))
    , m_oleObjects(MakeShared<OleObjects>(this))
    , m_pageSetup(MakeShared<PageSetup>())
    , m_protection(MakeShared<Protection::Options>())
    , m_shapes(MakeShared<ShapeList>(this, nullptr))
{
    // These subscriptions feed OnEventFired. The one for the protection has to move whenever the
    // options object is replaced, as SetProtection does.
    Subscribe(m_pageSetup.Get());
    Subscribe(m_shapes.Get());
    Subscribe(m_protection.Get());
}

Sheet::~Sheet() = default;

void Sheet::LeaveBook()
{
    // The names were given the same book pointer in the constructor, so they have to let go of it
    // together with the sheet.
    m_book = nullptr;
    m_names->LeaveBook();
}

const Book* Sheet::GetBook() const { return m_book ? m_book->AsBook() : nullptr; }

Book* Sheet::GetBook() { return m_book ? m_book->AsBook() : nullptr; }

void Sheet::Activate()
{
    // A book pointer alone is not enough: a sheet removed from the tabs still has m_book, but its
    // Index is invalid.
    Utils::Assert(m_book && Index() != Utils::Invalid<uint32_t>,
                  u"Attempt to activate sheet, which is not added to workbook");
    m_book->ActivateSheet(*this);
}

void Sheet::MarkModified(bool modified)
{
    m_modified = modified ? 1 : 0;
    if (modified && m_book)
        m_book->MarkModified();
    if (!modified) {
        for (const auto& shape : *m_shapes) {
            if (shape)
                shape->SetModified(false);
        }
    }
}

void Sheet::FireActivation(bool activate)
{
    m_sender.FireEvent(Object_Event<Sheet>(this, activate ? EventTypes::Sheet_Activate : EventTypes::Sheet_Deactivate));
}

void Sheet::SetName(const std::u16string& name)
{
    // A name differing only in case is a rename: the tab shows what the
    // user typed.
    if (name.empty() || name == m_name)
        return;
    // Formulas find a sheet by its name, compared without case, and read a
    // leading "[" as the start of another book's number.
    if (name.front() == u'[')
        throw Exception(u"A sheet name cannot begin with '[': " + name);
    if (m_book) {
        // The look-up ignores case, so renaming "data" to "Data" finds this very sheet, which the
        // comparison with this lets through.
        if (const Sheet* other = m_book->GetSheets().Item(std::u16string_view(name)); other && other != this)
            throw Exception(u"Another sheet is already named " + name);
    }
    // The checks that throw come before this line, so a refused name leaves the sheet as it was.
    m_name = name;
    // Has to follow the assignment, because the collection builds the new key from Name(). It
    // finds the old key in its own records.
    if (m_sheets)
        m_sheets->OnSheetRenamed(*this);
    if (m_codeName.empty()) {
        // A tab name may be anything: when another module has it, the code
        // name stays empty and the module keeps its name.
        try {
            SetCodeName(name);
        } catch (const Exception&) {
        }
    }
    m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_NameChanged));
}

void Sheet::SetPageSettings(const Print::PageSettings& settings)
{
    m_pageSettings = settings;
    // The page settings are saved with the sheet.
    MarkModified(true);
    m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_PageSettingsChanged));
}

void Sheet::SetProtection(SharedPtr<Protection::Options> options)
{
    Utils::Assert(options != nullptr, u"SetProtection: Invalid options pointer");
    // Done while m_protection still points at the old options. Otherwise later changes to them
    // would still be reported as changes of this sheet.
    Unsubscribe(m_protection.Get());
    m_protection = std::move(options);
    Subscribe(m_protection.Get());
    // The protection is saved with the sheet.
    MarkModified(true);
    m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_ProtectionChanged));
}

void Sheet::PrintOut(const Print::Options& options)
{
    // Does nothing when no application object exists.
    if (Application* application = Application::Existing())
        application->PrintOut(Print::Source::Sheet(this), options);
}

// Both protection ids become one sheet event, while the ids of the second branch go on as the
// event received. An id that neither branch names stops here.
void Sheet::OnEventFired(const EventService::CEvent& event)
{
    using namespace Shapes::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == EventTypes::Protection_Changed || id == EventTypes::Protection_PasswordChanged) {
        MarkModified(true);
        m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_ProtectionChanged));
    } else if (id == EventTypes::PageSetup_Changed || id == ShapeList_ShapeAdded || id == ShapeList_ShapeRemoved ||
             id == ShapeList_OrderChanged || id == Shape_VisibleChanged) {
        // The page setup and the shapes' order are saved with the sheet.
        if (id == EventTypes::PageSetup_Changed || id == ShapeList_OrderChanged)
            MarkModified(true);
        m_sender.FireEvent(event);
    }
}

void Sheet::SetCodeName(const std::u16string& codeName)
{
    // The document module carries the code name (the tab name when there is
    // none); a name another module of the project has is refused.
    const std::u16string& moduleName = codeName.empty() ? m_name : codeName;
    Vba::ObjectModule* module = Module();
    // A difference in case alone does not rename the module, nor does an empty code name on a
    // sheet whose tab name is empty too.
    const bool rename = module && !moduleName.empty() && !Utils::EqualsNoCase(module->Name(), moduleName);
    if (rename) {
        if (const Vba::Project* project = module->Project(); project && project->Modules().Named(moduleName, module))
            throw Exception(u"Another module is already named " + moduleName);
    }
    // Stored only after the clash check, so an exception leaves both the code name and the module
    // unchanged.
    m_codeName = codeName;
    if (rename)
        module->SetName(moduleName);
}

// Searches the tab order on each call, so the answer changes as tabs before this one come and go.
uint32_t Sheet::Index() const { return m_book ? m_book->GetSheets().IndexOf(this) : Utils::Invalid<uint32_t>; }

_st_ref Sheet::ResolveReference(const std::u16string& text) const
{
    // Without a book the answer is a default reference, and this sheet's index is not filled in.
    if (!m_book)
        return {};
    _st_ref reference = m_book->ResolveReference(text);
    if (reference.sheet == _st_ref::NoSheet)
        reference.sheet = SheetIndex();
    return reference;
}

bool Sheet::SetVisibility(uint8_t visibility)
{
    // False means not refused, so an unchanged value answers false as well, and sends no event.
    if (visibility == m_visibility)
        return false;
    // Applies to any nonzero value, so going from 1 to 2 also needs another visible sheet. A book
    // that is not opened yet may have all its sheets hidden.
    if (visibility != 0 && m_book && m_book->IsOpened()) {
        const Sheets& sheets = m_book->GetSheets();
        bool otherVisible = false;
        // The counter has to stay uint32_t: Item with a uint16_t looks up by sheet index instead
        // of tab position and may answer null.
        for (uint32_t i = 0; i < sheets.Count() && !otherVisible; ++i) {
            const Sheet* other = sheets.Item(i);
            otherVisible = other != this && other->IsVisible();
        }
        if (!otherVisible)
            return true;
    }
    m_visibility = visibility;
    // The value is stored in any case, but a sheet outside the tab order sends no event.
    if (Index() != Utils::Invalid<uint32_t>)
        m_sender.FireEvent(Object_Event<Sheet>(this, EventTypes::Sheet_VisibilityChanged));
    return false;
}

} // namespace Spreadsheet

namespace Spreadsheet {

void Sheet::Accept(Visitors::Vba::ModuleOwner& visitor)
{
    // The base class's Accept runs first, so the visit of the sheet itself comes last.
    ModuleOwner::Accept(visitor);
    visitor.Visit(*this);
}

void Sheet::Accept(Visitors::Vba::ModuleOwner& visitor) const
{
    ModuleOwner::Accept(visitor);
    // Here *this is const, which selects the visitor's const overload.
    visitor.Visit(*this);
}

} // namespace Spreadsheet
