/*
 * Works out list heights and the drop-button square for controls that open a drop window, with y
 * up.
 */
#include "controls/DropControls.h"

#include "controls/MeasureContext.h"
#include "drawing/TextFont.h"
#include "model/ShapeStyle.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"

namespace VirtualControls::drop_detail {

int InterfaceLineHeight()
{
    int height = 0;
    TextDrawingUtils::CTextFont font(true);
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { height = font.GetTextExtent(dc, u"AA").cy; });
    return height;
}

int DropListHeight(std::uint32_t rows)
{
    if (rows == 0)
        return 2000;
    // Computed in 64 bits, so that a huge row count cannot overflow before the test. With a line
    // height of 160 and a line width of 10, 19 rows give 3840; 20 rows would give 4040 and so get
    // 2000.
    const long long height = static_cast<long long>(rows) * (InterfaceLineHeight() + 40) +
                             4LL * Spreadsheet::Defaults::LineWidth(1);
    // Long lists open two inches high and scroll.
    return height >= 4000 ? 2000 : static_cast<int>(height);
}

CRect DropButtonRect(const CRect& client)
{
    const int b = Spreadsheet::Defaults::LineWidth(1);
    // For a client of {0, 240, 1200, 0} and b = 10 the square starts at 960 and shrinks to {980,
    // 220, 1180, 20}.
    CRect r{client.right - (client.top - client.bottom), client.top, client.right, client.bottom};
    return {r.left + 2 * b, r.top - 2 * b, r.right - 2 * b, r.bottom + 2 * b};
}

bool InRect(const CRect& r, CPoint p) { return p.x >= r.left && p.x <= r.right && p.y <= r.top && p.y >= r.bottom; }

std::uint32_t RowCount(Spreadsheet::Vba::Controls::IComboBoxImpl* combo)
{
    Spreadsheet::Vba::Controls::List* list = combo ? combo->DropList() : nullptr;
    Spreadsheet::Vba::Controls::ListItems* rows = list ? list->Rows() : nullptr;
    return rows ? rows->Count() : 0;
}

} // namespace VirtualControls::drop_detail
