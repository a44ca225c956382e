/*
 * Keeps one process-wide pointer to the switches in force, falling back to a plain set that fires
 * an event on each real change.
 */
#include "model/AppSwitches.h"

#include "foundation/ObjectEvent.h"
#include "model/ModelEventTypes.h"

namespace Spreadsheet {

namespace {
// Not owned: an installed object must outlive its use here, or be replaced through Install first.
AppSwitches* g_installed = nullptr;
} // namespace

AppSwitches& AppSwitches::Current() { return g_installed ? *g_installed : PlainAppSwitches::Default(); }

void AppSwitches::Install(AppSwitches* switches) { g_installed = switches; }

PlainAppSwitches& PlainAppSwitches::Default()
{
    static PlainAppSwitches switches;
    return switches;
}

void PlainAppSwitches::SetScreenUpdating(bool on)
{
    if (on == m_screenUpdating)
        return;
    // Stored before firing, so a listener reading the switch sees the new value.
    m_screenUpdating = on;
    m_sender.FireEvent(Event(EventTypes::Application_ScreenUpdatingChanged));
}

void PlainAppSwitches::SetEnableEvents(bool on)
{
    if (on == m_enableEvents)
        return;
    m_enableEvents = on;
    m_sender.FireEvent(Event(EventTypes::Application_EnableEventsChanged));
}

} // namespace Spreadsheet
