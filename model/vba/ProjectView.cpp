/*
 * Keeps the scroll position of a code view and the ranges of its scroll bars in step with the
 * module it shows. SetModule moves the subscription from the old module's lines to the new one's
 * and recomputes both ranges; a line inserted or removed later reaches OnEventFired, which
 * recomputes the vertical range. SetTopLine and SetFirstColumn store the position and then pass it
 * to the bar if there is one. A bar attached later gets its range at that moment.
 */
#include "model/vba/ProjectView.h"

#include "model/AppSwitches.h"
#include "model/ModelEventTypes.h"
#include "model/vba/CodeLine.h"
#include "model/vba/Module.h"
#include "model/vba/ScrollRange.h"

#include <algorithm>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

ProjectView::ProjectView() : ControlWithScrollbars<Control>(KindCode)
{
    SetBorderStyle(1);
    SetBackColor(0xFFFFFF);
    Subscribe(&Spreadsheet::AppSwitches::Current().Sender());
}

ProjectView::ProjectView(const ProjectView& other)
    : ControlWithScrollbars<Control>(other), m_state(other.m_state), m_firstColumn(other.m_firstColumn),
      m_fifth(other.m_fifth), m_topLine(other.m_topLine)
{
    Subscribe(&Spreadsheet::AppSwitches::Current().Sender());
    // Set here and not in the initializer list, so that the copy makes its own subscription to the
    // lines. The copy has no bars yet.
    SetModule(other.m_module.Get());
}

ProjectView::~ProjectView() = default;

const void* ProjectView::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : ControlWithScrollbars<Control>::Cast(typeId);
}

void* ProjectView::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : ControlWithScrollbars<Control>::Cast(typeId);
}

void ProjectView::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void ProjectView::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void ProjectView::SetState(std::uint32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    // Listeners hear of the new state before the virtual hook runs; both can already read it from
    // State().
    Fire(ProjectView_StateChanged);
    OnStateChanged();
}

void ProjectView::SetTopLine(std::uint32_t line)
{
    if (line == m_topLine)
        return;
    // Stored before the bar is told, so a scroll handler that calls back with the same line stops
    // at the check above.
    m_topLine = line;
    if (auto bar = VerticalScrollbar())
        bar->SetValue(_st_variant(static_cast<double>(line)));
    OnTopLineChanged();
}

void ProjectView::SetFirstColumn(std::uint32_t column)
{
    if (column == m_firstColumn)
        return;
    m_firstColumn = column;
    if (auto bar = HorizontalScrollbar())
        bar->SetValue(_st_variant(static_cast<double>(column)));
}

void ProjectView::Notify()
{
    Fire(ProjectView_Notify);
}

void ProjectView::OnTopLineChanged()
{
    Fire(ProjectView_TopLineChanged);
}

void ProjectView::Reset()
{
    // The positions go to 0 before each range is recomputed, because the range is set up with the
    // current position.
    SetTopLine(0);
    UpdateVerticalRange();
    SetFirstColumn(0);
    UpdateHorizontalRange();
    m_fifth = 0;
    SetState(0);
}

void ProjectView::SetModule(Module* module)
{
    if (module == m_module.Get())
        return;
    // Must come before the assignment below, which may release the last count on the old module
    // and its lines with it.
    if (m_module)
        Unsubscribe(&m_module->Lines());
    m_module = Spreadsheet::SharedPtr<Module>(module);
    if (m_module)
        Subscribe(&m_module->Lines());
    UpdateVerticalRange();
    UpdateHorizontalRange();
}

void ProjectView::UpdateVerticalRange()
{
    // The raw pointer stays valid after the temporary is gone because the base class still holds
    // the bar. It is null while no bar is attached.
    Control* bar = VerticalScrollbar().Get();
    if (!m_module) {
        DisableScrollbar(bar, false);
        return;
    }
    const unsigned lines = m_module->Lines().Count();
    // The maximum is the index of the last line: 120 lines give 119, while one line and no lines
    // both give 0.
    EnableScrollRange(bar, lines == 0 ? 0 : lines - 1, 1, m_topLine);
}

void ProjectView::UpdateHorizontalRange()
{
    Control* bar = HorizontalScrollbar().Get();
    if (!m_module) {
        DisableScrollbar(bar, false);
        return;
    }
    std::size_t longest = 0;
    for (const auto& line : m_module->Lines())
        if (line)
            longest = std::max(longest, line->Text().size());
    // Lines of 12, 40 and 7 characters give a maximum of 39. Null lines were skipped above.
    EnableScrollRange(bar, longest == 0 ? 0 : static_cast<std::uint32_t>(longest - 1), 1, m_firstColumn);
}

void ProjectView::OnHorizontalAttached()
{
    ControlWithScrollbars<Control>::OnHorizontalAttached();
    UpdateHorizontalRange();
}

void ProjectView::OnVerticalAttached()
{
    ControlWithScrollbars<Control>::OnVerticalAttached();
    UpdateVerticalRange();
}

void ProjectView::OnEventFired(const EventService::CEvent& event)
{
    // The base turns value changes of the bars into scroll calls, so it has to see the event too.
    ControlWithScrollbars<Control>::OnEventFired(event);
    const auto id = event.GetId();
    if (id == Spreadsheet::EventTypes::Application_ScreenUpdatingChanged)
        OnScreenUpdatingChanged(Spreadsheet::AppSwitches::Current().ScreenUpdating());
    else if (id == CodeLines_LineInserted || id == CodeLines_LineRemoved)
        UpdateVerticalRange();
}

} // namespace Spreadsheet::Vba::Controls
