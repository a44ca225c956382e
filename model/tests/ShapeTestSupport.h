#pragma once
// A datasheet in a stand-in book for the shape tests, under a registered
// application (which switches change tracking on), and an event recorder.

#include "BookTestSupport.h"
#include "FakeBook.h"
#include "foundation/EventReceiver.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Spreadsheet::Testing {

class ShapeEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
};

class ShapeSheetFixture : public ::testing::Test, public ApplicationFixture {
protected:
    ShapeSheetFixture() : sheet(new Datasheet(&book, 1)), other(new Datasheet(&book, 2))
    {
        sheet->SetName(u"Data");
        other->SetName(u"Other");
        book.sheets.Add(sheet);
        book.sheets.Add(other);
        sheet->Release();
        other->Release();
    }
    // The shapes of a list, in drawing order.
    static std::vector<Shapes::Shape*> Order(const ShapeList& list)
    {
        std::vector<Shapes::Shape*> result;
        for (const auto& shape : list)
            result.push_back(shape.Get());
        return result;
    }

    FakeBook book;
    Datasheet* sheet;
    Datasheet* other;
};

} // namespace Spreadsheet::Testing
