#include "print/Area.h"

#include "controls/Control.h"
#include "controls/ControlVba.h"
#include "drawing/DeviceContext.h"
#include "foundation/Assert.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"
#include "print/CmdRecordingDC.h"

#include <algorithm>
#include <memory>

namespace PrintLib {

int CArea::PageColumnWidth(int /*column*/) { return PrintableSize().cx; }

int CArea::PageRowHeight(int /*row*/) { return PrintableSize().cy; }

CRect CArea::GetShapeRect(const Spreadsheet::Shapes::Shape& /*shape*/) { return {}; }

CSize CArea::PaperSize()
{
    if (!m_sizesKnown) {
        const Spreadsheet::Print::PageSettings& settings = GetPageSettings();
        auto [width, height] = Spreadsheet::Print::Paper::Size(settings);
        if (settings.orientation == 1)
            std::swap(width, height);
        m_paper = {width, height};
        const auto& m = settings.margins;
        // A page keeps at least one unit, so that the grid always advances.
        m_printable = {std::max(1, width - m.left - m.right), std::max(1, height - m.top - m.bottom)};
        m_sizesKnown = true;
    }
    return m_paper;
}

CSize CArea::PrintableSize()
{
    PaperSize();
    return m_printable;
}

int CArea::PageColumnStart(int column)
{
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += PageColumnWidth(c);
    return x;
}

int CArea::PageRowStart(int row)
{
    int y = 0;
    for (int r = 0; r < row; ++r)
        y -= PageRowHeight(r);
    return y;
}

// Page column 0 takes every x up to its right edge; column c > 0 takes
// start < x <= start + width. Past the explicit columns the widths are all
// the printable width, so the column is counted rather than walked.
int CArea::PageColumnOf(int x)
{
    const int explicitCount = ExplicitPageColumns();
    int start = 0;
    for (int c = 0; c < explicitCount; ++c) {
        const int right = start + PageColumnWidth(c);
        if (x <= right)
            return c;
        start = right;
    }
    int base = explicitCount;
    const long long width = PrintableSize().cx;
    if (base == 0) {
        if (x <= width)
            return 0;
        base = 1;
        start = static_cast<int>(width);
    }
    return base + static_cast<int>((static_cast<long long>(x) - start - 1) / width);
}

// Page row 0 takes every y down to its bottom edge; row r > 0 takes
// top - height <= y <= top - 1.
int CArea::PageRowOf(int y)
{
    const int explicitCount = ExplicitPageRows();
    int top = 0;
    for (int r = 0; r < explicitCount; ++r) {
        const int bottom = top - PageRowHeight(r);
        if (y >= bottom)
            return r;
        top = bottom;
    }
    int base = explicitCount;
    const long long height = PrintableSize().cy;
    if (base == 0) {
        if (y >= -height)
            return 0;
        base = 1;
        top = static_cast<int>(-height);
    }
    return base + static_cast<int>((static_cast<long long>(top) - 1 - y) / height);
}

CPage* CArea::PageAt(CPoint point)
{
    const std::pair<int, int> key{PageColumnOf(point.x), PageRowOf(point.y)};
    auto found = m_pages.find(key);
    if (found != m_pages.end())
        return found->second.Get();
    const int left = PageColumnStart(key.first);
    const int top = PageRowStart(key.second);
    CstSharedPtr<CPage> page(
        new CPage({left, top, left + PageColumnWidth(key.first), top - PageRowHeight(key.second)}));
    m_pages.emplace(key, page);
    m_pageList.push_back(key);
    return page.Get();
}

CPage& CArea::GetPage(std::size_t index)
{
    ::Utils::Assert(index < m_pageList.size(), u"PrintArea::GetPage invalid index");
    auto found = m_pages.find(m_pageList[index]);
    ::Utils::Assert(found != m_pages.end(), u"Invalid page coordinate");
    return *found->second;
}

void CArea::PlayPage(DrawingLib::IDeviceContext& dc, std::size_t index)
{
    ::Utils::Assert(index < m_pageList.size(), u"Invalid page index");
    auto found = m_pages.find(m_pageList[index]);
    ::Utils::Assert(found != m_pages.end(), u"Invalid page coordinate");
    found->second->commands->Play(dc);
}

void CArea::CompileShapes(CCmdRecordingDC& dc, Spreadsheet::ShapeList& shapes, double /*scale*/)
{
    std::vector<Spreadsheet::Shapes::Shape*> visible;
    for (unsigned i = 0; i < shapes.Count(); ++i)
        if (Spreadsheet::Shapes::Shape* shape = shapes.Item(i).Get(); shape && shape->Visible())
            visible.push_back(shape);
    for (Spreadsheet::Shapes::Shape* shape : visible) {
        std::unique_ptr<VirtualControls::CControl> view(VirtualControls::MakeView(shape));
        if (!view || !view->IsVisible())
            continue;
        const CRect rect = GetShapeRect(*shape);
        const bool empty = rect.left == rect.right || rect.top == rect.bottom;
        if (empty && !Spreadsheet::Cast::To<Spreadsheet::Shapes::Connector>(shape))
            continue;
        const int width = view->GetWidth();
        const int height = view->GetHeight();
        view->SetSize(rect.right - rect.left, rect.top - rect.bottom);
        const CPoint origin = dc.GetOrigin();
        dc.SetOrigin({origin.x + rect.left, origin.y + rect.top});
        view->Paint(dc);
        dc.SetOrigin(origin);
        view->SetSize(width, height);
    }
    for (unsigned i = 0; i < shapes.Count(); ++i)
        if (auto* group = Spreadsheet::Cast::To<Spreadsheet::Shapes::Group>(shapes.Item(i).Get()))
            CompileShapes(dc, group->Members(), 1.0);
}

unsigned CAreaSheet::TypeId() { return Spreadsheet::Cast::TypeIdOf<CAreaSheet>(); }

const Spreadsheet::Print::PageSettings& CAreaSheet::GetPageSettings() const { return m_sheet->GetPageSettings(); }

Spreadsheet::PageSetup* CAreaSheet::GetPageSetup() const { return &m_sheet->GetPageSetup(); }

CAreaChartsheet::CAreaChartsheet(Spreadsheet::Chartsheet& sheet) : CAreaSheet(sheet) {}

void CAreaChartsheet::Compile()
{
    CArea::Compile();
    Spreadsheet::ShapeList& shapes = m_sheet->GetShapes();
    if (shapes.Count() == 0)
        return;
    CCmdRecordingDC dc(*this);
    CompileShapes(dc, shapes, 1.0);
}

CRect CAreaChartsheet::GetShapeRect(const Spreadsheet::Shapes::Shape& shape)
{
    const auto* anchor = Spreadsheet::Cast::To<Spreadsheet::Anchors::Absolute>(static_cast<const Spreadsheet::Anchors::Anchor*>(shape.GetAnchor()));
    if (!anchor)
        return {};
    return {anchor->x, -anchor->y, anchor->x + anchor->width, -(anchor->y + anchor->height)};
}

} // namespace PrintLib
