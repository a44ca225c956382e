#pragma once
// Shared doubles of the VBA model tests: a book that records what the model
// asks of it, and a receiver that records the events it hears.

#include "BookTestSupport.h"
#include "foundation/CellReference.h"
#include "foundation/Object.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "model/vba/BookLink.h"
#include "model/vba/VbaEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace VbaTest {

class FakeBook : public Spreadsheet::Vba::BookLink {
public:
    Spreadsheet::Book* LinkedBook() override { return nullptr; }
    void SetModified(bool modified, bool deep) override { calls.emplace_back(modified, deep); }
    _st_ref ResolveReference(std::u16string_view text) const override
    {
        resolved.emplace_back(text);
        return _st_ref();
    }
    std::uint16_t CodePage() const override { return 1252; }

    std::vector<std::pair<bool, bool>> calls;
    mutable std::vector<std::u16string> resolved;
};

// Records the identifier of every event, with the control an Events::Base
// names.
class Recorder : public EventService::CReceiver {
public:
    struct Entry {
        EventService::EventId id;
        const void* control;
        bool operator==(const Entry&) const = default;
    };

    void OnEventFired(const EventService::CEvent& event) override
    {
        const void* control = nullptr;
        if (IsBaseEvent(event.GetId()))
            control = static_cast<const Spreadsheet::Vba::Events::Base&>(event).Sender();
        log.push_back({event.GetId(), control});
    }

    std::size_t CountOf(EventService::EventId id) const
    {
        std::size_t n = 0;
        for (const Entry& e : log)
            n += e.id == id;
        return n;
    }
    std::vector<EventService::EventId> Ids() const
    {
        std::vector<EventService::EventId> ids;
        for (const Entry& e : log)
            ids.push_back(e.id);
        return ids;
    }

    std::vector<Entry> log;

private:
    static bool IsBaseEvent(EventService::EventId id);
};

inline bool Recorder::IsBaseEvent(EventService::EventId id)
{
    using namespace Spreadsheet::Vba::EventTypes;
    for (EventService::EventId base :
         {Control_BackColorChanged.Id(), Control_BorderStyleChanged.Id(), Control_ForeColorChanged.Id(),
          Control_PositionChanged.Id(), Control_SizeChanged.Id(), Control_FontChanged.Id(),
          Control_FocusRequested.Id(), Control_CaptionChanged.Id(), Control_Click.Id(),
          TextBox_TextChanged.Id(), ControlContainer_ControlAdded.Id(), ControlContainer_ControlDetaching.Id(),
          ControlContainer_ControlRemoved.Id(), ControlContainer_ControlsChanged.Id(),
          MultiPage_PageChanged.Id(), Frame_Notified.Id(), Button_PushedChanged.Id(),
          Button_ToggleChanged.Id(), Checkbox_ValueChanged.Id(), OptionButton_ValueChanged.Id(),
          Scrollbar_ValueChanged.Id()})
        if (id == base)
            return true;
    return false;
}

// Model objects mark themselves modified only while change tracking is on,
// which a registered application switches on.
class TrackingTest : public ::testing::Test, public Spreadsheet::Testing::ApplicationFixture {};

// A new model object adopted by its holder.
template <class T, class... Args>
Spreadsheet::SharedPtr<T> Make(Args&&... args)
{
    return Spreadsheet::SharedPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

} // namespace VbaTest
