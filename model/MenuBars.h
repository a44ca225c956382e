#pragma once
// The application's command bars, found by name; every event of a bar is
// passed on through the collection.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/NamedCollection.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/MenuControlParent.h"

namespace Spreadsheet::Menu {

class Bars : public Spreadsheet::Object,
             public NamedCollection<SharedPtr<Bar>>,
             public EventService::CReceiver,
             public EventService::CSender {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Bars>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    // Null when no bar has the name (compared ignoring case).
    Bar* Find(std::u16string_view name) const;

    // Fires Popup_Track: the user interface shows the popup at x, y.
    virtual void TrackPopup(Popup* popup, int x, int y);

    void OnEventFired(const EventService::CEvent& event) override { FireEvent(event); }

protected:
    bool HasName(const SharedPtr<Bar>& bar, std::u16string_view name) const override;
    void OnInserted(const SharedPtr<Bar>& bar) override { Subscribe(bar.Get()); }
    void OnRemoved(const SharedPtr<Bar>& bar) override { Unsubscribe(bar.Get()); }
};

} // namespace Spreadsheet::Menu
