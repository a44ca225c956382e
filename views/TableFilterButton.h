#pragma once
// The filter button on a table header cell: drawn pressed with the
// filtered-column icon while its column is filtered, and opening the
// column's filter drop-down below itself.

#include "controls/ControlVba.h"
#include "controls/DropFormControl.h"
#include "model/TableFilterButton.h"
#include "shapes/ShapeControl.h"
#include "views/TableFilterDropDown.h"

#include <memory>

namespace TableUI {

using CFilterButtonBase =
    ShapeUI::CControl<VirtualControls::CDropFormControlImpl<VirtualControls::CControlVba, Spreadsheet::Tables::FilterButton>,
                      Spreadsheet::Tables::FilterButton>;

class CFilterButton : public CFilterButtonBase {
public:
    // The icons of a filtered column's button, plain and under the mouse.
    static constexpr std::uint32_t kFilteredIcon = 168;
    static constexpr std::uint32_t kFilteredHotIcon = 169;

    explicit CFilterButton(Spreadsheet::Tables::FilterButton* model);
    ~CFilterButton() override;

    void Paint(DrawingLib::IDeviceContext& dc) override;
    // Opens a closed drop-down and closes an open one.
    void OnLButtonDown(CPoint point) override;
    bool IsShapeControl() override { return true; }

    // Whether the button's column has a filter.
    bool IsFiltered() const;
    CFilterDropDownWnd* DropDownWindow() const { return m_window.get(); }

private:
    Spreadsheet::Tables::FilterButton* m_model; // not owned
    std::shared_ptr<CFilterDropDownWnd> m_window;
};

} // namespace TableUI
