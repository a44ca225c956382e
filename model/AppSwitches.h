#pragma once
// The application switches the model reads: screen updating (cell format
// changes are announced at once, or once when it comes back on) and event
// handling (size changes and cell changes are announced at once, or gathered
// until it comes back on). The application installs its own switches; until
// then a plain set serves.

#include "foundation/EventSender.h"

namespace Spreadsheet {

class AppSwitches {
public:
    virtual ~AppSwitches() = default;
    virtual bool ScreenUpdating() const = 0;
    virtual bool EnableEvents() const = 0;
    // Fires Application_ScreenUpdatingChanged and Application_EnableEventsChanged.
    virtual const EventService::CSender& Sender() const = 0;

    // The switches in force; never null.
    static AppSwitches& Current();
    // Installs the application's switches (null puts the plain set back).
    static void Install(AppSwitches* switches);
};

// The plain set: both switches on at start.
class PlainAppSwitches : public AppSwitches {
public:
    bool ScreenUpdating() const override { return m_screenUpdating; }
    bool EnableEvents() const override { return m_enableEvents; }
    const EventService::CSender& Sender() const override { return m_sender; }

    // Each announces a change on the sender; an unchanged value sends nothing.
    void SetScreenUpdating(bool on);
    void SetEnableEvents(bool on);

    static PlainAppSwitches& Default();

private:
    EventService::CSender m_sender;
    bool m_screenUpdating = true;
    bool m_enableEvents = true;
};

} // namespace Spreadsheet
