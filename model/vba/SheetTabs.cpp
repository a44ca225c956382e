/*
 * Fills two tab strips from the model, one with a window's sheets and one with a VBA project's
 * modules and forms, and adds a splitter bar that can collapse. Both strips keep an uncounted
 * pointer to what they show and rebuild all their tabs when an event reports a change. In the
 * sheet strip control runs both ways: choosing a tab activates its sheet, and an activated sheet
 * selects its tab. Listen finds the senders through the stored pointer, so Listen(false) has to
 * come before that pointer changes.
 */
#include "model/vba/SheetTabs.h"

#include "foundation/CastVisitor.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/ModelEventTypes.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/WindowEvents.h"
#include "model/WindowServices.h"
#include "model/vba/Form.h"
#include "model/vba/ListEvents.h"
#include "model/vba/Module.h"
#include "model/vba/Project.h"
#include "model/vba/VbaEvents.h"

#include <cmath>

namespace Spreadsheet::Vba::Controls {

namespace VbaEvents = Spreadsheet::Vba::EventTypes;
namespace ModelEvents = Spreadsheet::EventTypes;

// --- Tab items ---

SheetTabItem::SheetTabItem(Spreadsheet::Sheet* sheet) : m_sheet(sheet) {}

SheetTabItem::~SheetTabItem() = default;

std::u16string SheetTabItem::Text() const
{
    return m_sheet ? m_sheet->Name() : std::u16string();
}

Spreadsheet::Color SheetTabItem::Colour() const
{
    return m_sheet ? m_sheet->TabColor() : Spreadsheet::Color();
}

std::u16string VbProjectTabFormItem::Text() const
{
    return u"[FC]" + (m_form ? m_form->ClassName() : std::u16string());
}

// Visits as the base item first and as a form item second, so a visitor that handles both kinds
// ends on the more specific one.
void VbProjectTabFormItem::Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor)
{
    VbProjectTabItem::Accept(visitor);
    visitor.Visit(*this);
}

void VbProjectTabFormItem::Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) const
{
    VbProjectTabItem::Accept(visitor);
    visitor.Visit(*this);
}

namespace {

// The prefix that tells what owns an object module.
class OwnerPrefix : public Spreadsheet::Visitors::Vba::ModuleOwner {
public:
    using ModuleOwner::Visit;
    void Visit(const Spreadsheet::Vba::Form&) override { prefix = u"[F]"; }
    void Visit(const Spreadsheet::Sheet&) override { prefix = u"[S]"; }
    void Visit(const Spreadsheet::Book&) override { prefix = u"[B]"; }
    std::u16string prefix;
};

} // namespace

// An object module takes its prefix from the kind of its owner, or "[C]" when it has no owner;
// other modules get none. A module named Main that a sheet owns reads "[S]Main", a plain code
// module just "Main".
std::u16string VbProjectTabModuleItem::Text() const
{
    if (!m_module)
        return {};
    std::u16string prefix;
    if (const auto* object = static_cast<const ObjectModule*>(m_module->Cast(ObjectModule::TypeId()))) {
        if (const Vba::ModuleOwner* owner = object->Owner()) {
            OwnerPrefix visitor;
            owner->Accept(visitor);
            prefix = visitor.prefix;
        } else {
            prefix = u"[C]";
        }
    }
    return prefix + m_module->Name();
}

void VbProjectTabModuleItem::Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor)
{
    VbProjectTabItem::Accept(visitor);
    visitor.Visit(*this);
}

void VbProjectTabModuleItem::Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) const
{
    VbProjectTabItem::Accept(visitor);
    visitor.Visit(*this);
}

// --- SheetTab ---

SheetTab::SheetTab()
    : TabStrip(1003)
{
}

// The copy follows the same window, so it subscribes too and hears the close that must clear its
// uncounted pointer.
SheetTab::SheetTab(const SheetTab& other)
    : TabStrip(other)
    , m_window(other.m_window)
{
    Listen(true);
}

SheetTab::~SheetTab() = default;

const void* SheetTab::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : TabStrip::Cast(typeId);
}

void* SheetTab::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : TabStrip::Cast(typeId);
}

void SheetTab::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    TabStrip::Accept(visitor);
    visitor.Visit(*this);
}

void SheetTab::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    TabStrip::Accept(visitor);
    visitor.Visit(*this);
}

Control* SheetTab::Clone() const
{
    return new SheetTab(*this);
}

Tab* SheetTab::MakeTab(Spreadsheet::Sheet* sheet)
{
    return new SheetTabItem(sheet);
}

void SheetTab::Listen(bool on)
{
    if (!m_window)
        return;
    const EventService::CSender* senders[] = {
        m_window,
        m_window->Services() ? m_window->Services()->BookSender() : nullptr,
    };
    for (const auto* sender : senders)
        if (sender)
            on ? Subscribe(sender) : Unsubscribe(sender);
}

void SheetTab::SetWindow(Spreadsheet::Window* window)
{
    if (window == m_window)
        return;
    Listen(false);
    // Runs while GetWindow still returns the old window, so an override can let go of it. The new
    // window is subscribed to only after its tabs exist.
    OnWindowChanging();
    m_window = window;
    Rebuild();
    Listen(true);
}

bool SheetTab::ShowsSheet(const Spreadsheet::Sheet* sheet) const
{
    return sheet && sheet->Visibility() == 0;
}

// Null for a missing tab, and also for a tab that is not a SheetTabItem, which leaves the cast
// visitor without a result.
Spreadsheet::Sheet* SheetTab::SheetAt(std::uint32_t index) const
{
    auto tab = GetTabs().Item(index);
    if (!tab)
        return nullptr;
    Utils::CCastVisitor<SheetTabItem, Spreadsheet::Visitors::Vba::TabStrip::Tab> cast;
    tab->Accept(cast);
    return cast.Result() ? cast.Result()->GetSheet() : nullptr;
}

void SheetTab::Rebuild()
{
    ClearTabs();
    if (!m_window || !m_window->Services())
        return;
    Spreadsheet::Sheet* active = m_window->ActiveSheet();
    Spreadsheet::Sheets& sheets = m_window->Services()->GetSheets();
    // Counts tabs, not sheets, since sheets that ShowsSheet rejects are skipped. With sheets A,
    // hidden B and active C, C sits at position 2 but gets tab index 1, and that is the index to
    // select.
    std::uint32_t count = 0;
    for (std::uint32_t position = 0; position < sheets.Count(); ++position) {
        Spreadsheet::Sheet* sheet = sheets.Item(position);
        if (!ShowsSheet(sheet))
            continue;
        // Adopt takes over the reference from MakeTab and drops it at the end of the pass; after
        // that the strip keeps the tab alive.
        auto tab = Spreadsheet::SharedPtr<Tab>::Adopt(MakeTab(sheet));
        tab->SetFlag(m_window->IsSelected(sheet->SheetIndex()));
        AddTab(tab.Get());
        if (sheet == active)
            SetSelectedIndex(count);
        ++count;
    }
}

void SheetTab::OnSelectedTabChanged()
{
    const std::uint32_t index = SelectedIndex();
    if (index == ListItems::None || !m_window)
        return;
    Spreadsheet::Sheet* sheet = SheetAt(index);
    // Activating a sheet reports back through Window_SheetActivate, which selects a tab; the
    // comparison stops that from activating the same sheet again.
    if (sheet && sheet != m_window->ActiveSheet())
        m_window->ActiveSheet(sheet);
}

void SheetTab::OnEventFired(const EventService::CEvent& event)
{
    TabStrip::OnEventFired(event);
    const auto id = event.GetId();
    if (id == ModelEvents::Window_SheetActivate) {
        // The window's sheet now, not the one the event names: code the
        // activation ran may have moved the window on, and selecting the
        // named tab would activate that sheet again, its code moving on
        // again, without end.
        const Spreadsheet::Sheet* sheet = m_window ? m_window->ActiveSheet()
                                                   : static_cast<const Spreadsheet::Window_SheetActivate&>(event).GetSheet();
        // A sheet without a tab, such as a hidden one, matches nothing here and the selection
        // stays as it was.
        for (std::uint32_t i = 0; i < GetTabs().Count(); ++i)
            if (SheetAt(i) == sheet) {
                if (SelectedIndex() != i)
                    SetSelectedIndex(i);
                break;
            }
    } else if (id == ModelEvents::Window_Close) {
        // No tab outlives the window whose sheets it shows.
        Listen(false);
        // With the window null, Rebuild clears the tabs and stops there.
        m_window = nullptr;
        Rebuild();
    } else if (id == ModelEvents::Book_StructureChanged || id == ModelEvents::Window_SelectedSheetsChanged) {
        Rebuild();
    }
}

// --- VbProjectTab ---

VbProjectTab::VbProjectTab()
    : TabStrip(1004)
{
}

void VbProjectTab::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    TabStrip::Accept(visitor);
    visitor.Visit(*this);
}

void VbProjectTab::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    TabStrip::Accept(visitor);
    visitor.Visit(*this);
}

Control* VbProjectTab::Clone() const
{
    return new VbProjectTab(*this);
}

void VbProjectTab::Listen(bool on)
{
    if (!m_project)
        return;
    const Spreadsheet::Book* book = static_cast<const Vba::Project*>(m_project)->GetBook();
    const EventService::CSender* senders[] = {m_project, &m_project->Modules(), book};
    for (const auto* sender : senders)
        if (sender)
            on ? Subscribe(sender) : Unsubscribe(sender);
}

void VbProjectTab::SetProject(Vba::Project* project)
{
    if (project == m_project)
        return;
    Listen(false);
    m_project = project;
    Listen(true);
    Rebuild();
}

void VbProjectTab::Rebuild()
{
    ClearTabs();
    if (!m_project)
        return;
    for (const auto& module : m_project->Modules()) {
        // A module owned by a form yields two tabs. Modules Main and a form's Dialog give "Main",
        // then "[FC]" with the form's class name, then "[F]Dialog".
        if (const auto* object = static_cast<const ObjectModule*>(module->Cast(ObjectModule::TypeId()))) {
            Utils::CCastVisitor<Vba::Form, Spreadsheet::Visitors::Vba::ModuleOwner> cast;
            if (Vba::ModuleOwner* owner = object->Owner())
                owner->Accept(cast);
            if (cast.Result())
                AddTab(Spreadsheet::SharedPtr<Tab>::Adopt(new VbProjectTabFormItem(cast.Result())).Get());
        }
        AddTab(Spreadsheet::SharedPtr<Tab>::Adopt(new VbProjectTabModuleItem(module.Get())).Get());
    }
    // Selects the first tab whatever was selected before the rebuild; None marks an empty strip.
    SetSelectedIndex(GetTabs().Empty() ? ListItems::None : 0);
}

void VbProjectTab::OnEventFired(const EventService::CEvent& event)
{
    TabStrip::OnEventFired(event);
    const auto id = event.GetId();
    if (id == ModelEvents::Book_BeforeClose) {
        // Unsubscribes while m_project still names the senders; with a null pointer Listen would
        // return at once and leave the subscriptions in place.
        Listen(false);
        m_project = nullptr;
    } else if (id == ModelEvents::Book_StructureChanged || id == VbaEvents::Modules_ModuleAdded ||
               id == VbaEvents::Modules_ModuleRemoved) {
        Rebuild();
    }
}

// --- Splitter ---

Splitter::Splitter()
    : Control(1005)
{
}

const void* Splitter::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : Control::Cast(typeId);
}

void* Splitter::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : Control::Cast(typeId);
}

void Splitter::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Splitter::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* Splitter::Clone() const
{
    return new Splitter(*this);
}

void Splitter::SetValue(const _st_variant& value)
{
    if (!value.IsNumber())
        return;
    // Drops the fraction toward zero: 12.9 gives 12, and -1.5 gives -1, which collapses the bar.
    // The bounds are tested as doubles because converting a number outside the 32-bit range is
    // undefined; NaN fails both tests and is ignored.
    const double number = std::trunc(value.ToDouble());
    if (number >= -2147483648.0 && number <= 2147483647.0)
        SetSplitPosition(static_cast<std::int32_t>(number));
}

_st_variant Splitter::Value() const
{
    return _st_variant(static_cast<double>(m_position));
}

void Splitter::SetSplitPosition(std::int32_t position)
{
    if (position == m_position)
        return;
    // With minimum 50 and maximum 300, a request for 20 becomes -1 in mode 2 and 50 in other
    // modes; 400 becomes -1 in mode 0 and 300 in other modes. A request for -1 skips the limits
    // and collapses the bar whatever the mode.
    if (position != -1) {
        if (position < m_minimum)
            position = m_collapseMode == 2 ? -1 : m_minimum;
        else if (position > m_maximum)
            position = m_collapseMode == 0 ? -1 : m_maximum;
        // A minimum above the maximum leaves no place to settle on.
        if (position != -1 && (position < m_minimum || position > m_maximum))
            return;
        // The limits may lead back to the current place: in mode 2, at 300 with maximum 300, a
        // request for 400 changes nothing and fires nothing.
        if (position == m_position)
            return;
    }
    // Stored before the notices go out, so whoever they reach reads the new position.
    m_position = position;
    OnValueChanged();
    Fire(VbaEvents::Splitter_PositionChanged);
}

} // namespace Spreadsheet::Vba::Controls
