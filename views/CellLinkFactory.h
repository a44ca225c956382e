#pragma once
// The factory layer that makes the sheet's form controls bindable: over any
// model factory, check boxes, option buttons, spinners and scroll bars
// follow their ControlSource cell, list boxes, combo boxes and drop-downs
// also fill their items from their RowSource range, and text boxes show
// their cell in the first field of their text.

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
        case S::ListControl::KindCode: return new CControlSource<CRowSource<S::ListControl>>;
        case S::ComboBox::KindCode: return new CControlSource<CRowSource<S::ComboBox>>;
        case S::DataSelection::KindCode: return new CControlSource<CRowSource<S::DataSelection>>;
        case S::Text::TextBoxKind: return new CTextLink<CControlSource<S::Text>>;
        default: return Base::CreateShape(kind);
        }
    }
};

} // namespace SpreadsheetControls
