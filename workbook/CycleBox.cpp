/*
 * Collects cell texts in the newest box held, which the boxes link into a chain through their
 * outer pointers. The first batch given to Tell asks for one idle callback, and later batches join
 * it until that callback runs.
 */
#include "workbook/CycleBox.h"

#include "workbook/LoadNotes.h"

#include "model/Application.h"

#include <utility>

namespace WbLib {

namespace cycle_box_detail {

CCycleBox*& Held()
{
    static CCycleBox* held = nullptr;
    return held;
}

void Show(const std::vector<std::u16string>& cells)
{
    Spreadsheet::Application* application = Spreadsheet::Application::Existing();
    if (cells.empty() || !application)
        return;
    std::u16string message(CycleNote);
    // Cells A1 and B2 give the note followed by ": A1, B2".
    for (std::size_t i = 0; i < cells.size(); ++i)
        message += (i == 0 ? u": " : u", ") + cells[i];
    application->MsgBox(message, 48, u"");
}

} // namespace cycle_box_detail

CCycleBox::CCycleBox(CWhenIdle whenIdle)
    : m_whenIdle(std::move(whenIdle)), m_waiting(std::make_shared<std::vector<std::u16string>>()),
      m_outer(std::exchange(cycle_box_detail::Held(), this))
{
}

CCycleBox::~CCycleBox()
{
    // Boxes nest: the newest has to go first, so that the one put back here is still alive.
    if (cycle_box_detail::Held() == this)
        cycle_box_detail::Held() = m_outer;
}

void CCycleBox::Tell(const std::vector<std::u16string>& cells)
{
    CCycleBox* box = cycle_box_detail::Held();
    if (!box || !box->m_whenIdle)
        return cycle_box_detail::Show(cells);
    std::vector<std::u16string>& waiting = *box->m_waiting;
    // Read before the insert, since cells already waiting mean a callback is pending.
    const bool asked = !waiting.empty();
    waiting.insert(waiting.end(), cells.begin(), cells.end());
    if (asked)
        return;
    box->m_whenIdle([weak = std::weak_ptr<std::vector<std::u16string>>(box->m_waiting)] {
        // The list is emptied before the box opens, so cells told while it is up ask for a new
        // callback.
        if (const auto waiting = weak.lock())
            cycle_box_detail::Show(std::exchange(*waiting, {}));
    });
}

} // namespace WbLib
