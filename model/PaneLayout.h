#pragma once
// What a view needs of the layouts of its panes. The sheet-view layouts are
// model objects that answer for these interfaces in their Cast; a view holds
// them as plain model objects.
//
// A layout fires its Layout_* events as Object_Event<Object> with the layout
// object as sender.

#include "foundation/Cast.h"
#include "foundation/EventType.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

namespace EventService {
class CSender;
}

namespace Spreadsheet {

class View;

namespace EventTypes {
// A sheet view control took the pane: its selection is now the one shown.
inline const EventService::EventType Layout_Attached;
inline const EventService::EventType Layout_SelectionChanged;
} // namespace EventTypes

class PaneLayout {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<PaneLayout>(); }
    virtual ~PaneLayout() = default;

    virtual View* OwnerView() const = 0;
    virtual void SetOwnerView(View* view) = 0;
    virtual const EventService::CSender* LayoutSender() const = 0;
    // A new layout with the same contents.
    virtual SharedPtr<Object> ClonePane() const = 0;
    // Takes over the contents of a layout of the same kind; ignores others.
    virtual void CopyPane(const PaneLayout& source) = 0;
};

// A worksheet pane: its first visible row and column.
class DatasheetPane {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<DatasheetPane>(); }
    virtual ~DatasheetPane() = default;

    virtual int TopRow() const = 0;
    virtual int LeftColumn() const = 0;
    virtual void SetTopRow(int row) = 0;
    virtual void SetLeftColumn(int column) = 0;
};

} // namespace Spreadsheet
