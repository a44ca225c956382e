#pragma once
// The small behaviour part that makes a form-control model a ribbon
// control: layout flags, the procedure a click or change runs, the items of
// a drop button's menu, a group row's vertical alignment and a tab's
// scroll bar. A control hands out its part through Cast with the part's
// type identifier; a control without one is no ribbon control and the
// layout leaves it alone.

#include "foundation/Cast.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Spreadsheet::Vba::Controls {
class Slider;
}

namespace Ribbon {

namespace DropMenu {
class CItem;
using Items = Spreadsheet::ObjectCollection<CItem, Spreadsheet::SharedPtr<CItem>>;
} // namespace DropMenu

class CControlImpl {
public:
    virtual ~CControlImpl() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CControlImpl>(); }

    // The layout does not move the control.
    std::uint8_t fixedPosition = 0;
    // Automatic sizing leaves the control alone.
    std::uint8_t manualSize = 0;
    std::uint8_t reserved = 0;
    // Placed against the previous control, the borders overlapping.
    std::uint8_t attachedToPrevious = 0;
};

class CButtonImpl : public CControlImpl {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CButtonImpl>(); }
    // The procedure a click runs; empty runs nothing.
    std::u16string OnAction;
};

class CDropButtonImpl : public CButtonImpl {
public:
    CDropButtonImpl();
    ~CDropButtonImpl() override;
    DropMenu::Items& Items() { return *m_items; }
    const DropMenu::Items& Items() const { return *m_items; }

private:
    // Held apart so that the item classes need not be complete here.
    std::unique_ptr<DropMenu::Items> m_items;
};

class CComboBoxImpl : public CControlImpl {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CComboBoxImpl>(); }
    // The procedure a change of the selected row runs.
    std::u16string OnAction;
};

class CGroupRowImpl : public CControlImpl {
public:
    enum Alignment : int { AlignTop = 1, AlignCentre = 2, AlignBottom = 3 };
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CGroupRowImpl>(); }
    int verticalAlignment = AlignTop;
};

class CSeparatorImpl : public CControlImpl {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CSeparatorImpl>(); }
};

class CTabImpl : public CControlImpl {
public:
    // The horizontal bar, hidden, half a control row high.
    CTabImpl();
    ~CTabImpl() override;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CTabImpl>(); }

    // The procedure run when the tab becomes the active one.
    std::u16string OnActivate;
    Spreadsheet::Vba::Controls::Slider* ScrollBar() const { return m_scrollBar.Get(); }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Slider> m_scrollBar;
};

// The ribbon part of a control by its identifier, or null.
template <class Part, class U>
Part* PartOf(U* control)
{
    return Spreadsheet::Cast::To<Part>(control);
}

} // namespace Ribbon
