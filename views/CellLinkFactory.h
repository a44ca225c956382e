#pragma once
// The factory layer that makes the sheet's form controls bindable: over any
// model factory, check boxes, option buttons, spinners and scroll bars
// follow their ControlSource cell, and list boxes, combo boxes
// and drop-downs also fill their items from their RowSource range.

#include "views/CellLinks.h"

#include "model/ControlShapes.h"
#include "model/Factory.h"

namespace SpreadsheetControls {

template <class Base>
class CFactory : public Base {
public:
    using Base::Base;

    Spreadsheet::Shapes::Shape* CreateShape(std::int32_t kind) override
    {
        namespace S = Spreadsheet::Shapes;
        switch (kind) {
        case S::Checkbox::KindCode: return new CControlSource<S::Checkbox>;
        case S::RadioButton::KindCode: return new CControlSource<S::RadioButton>;
        case S::Spin::KindCode: return new CControlSource<S::Spin>;
        case S::Scroll::KindCode: return new CControlSource<S::Scroll>;
        case S::Text::TextBoxKind: return new CControlSource<CTextLink<S::Text>>;
        case S::ListControl::KindCode: return new CControlSource<CRowSource<S::ListControl>>;
        case S::ComboBox::KindCode: return new CControlSource<CRowSource<S::ComboBox>>;
        case S::DataSelection::KindCode: return new CControlSource<CRowSource<S::DataSelection>>;
        default: return Base::CreateShape(kind);
        }
    }
};

} // namespace SpreadsheetControls
