#pragma once
// Runs the VBA behind a sheet's shapes: a clicked shape runs its macro, a
// form control whose value changed runs it too, and a shape that stands
// for an ActiveX control runs its event procedure ("<name>_Click",
// "<name>_Change"). One receiver serves one sheet's shapes; the sheet's
// VBA layer takes this job over when the VBA object model carries it.

#include "foundation/EventReceiver.h"

#include <string>

namespace Spreadsheet {
class Sheet;
namespace Shapes {
class Shape;
}
} // namespace Spreadsheet

namespace Quillan {

class CShapeMacros : public EventService::CReceiver {
public:
    // The sheet outlives the receiver or drops it from its sender first.
    explicit CShapeMacros(Spreadsheet::Sheet& sheet);

    void OnEventFired(const EventService::CEvent& event) override;

    // The procedure a click (or a change) of the shape runs; empty for none.
    static std::u16string ClickProcedure(const Spreadsheet::Shapes::Shape& shape);
    static std::u16string ChangeProcedure(const Spreadsheet::Shapes::Shape& shape);
};

} // namespace Quillan
