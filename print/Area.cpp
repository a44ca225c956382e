#include "print/Area.h"

#include "controls/Control.h"
#include "controls/ControlVba.h"
#include "controls/FormImpl.h"
#include "controls/SheetView.h"
#include "drawing/DeviceContext.h"
#include "foundation/Assert.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"
#include "print/CmdRecordingDC.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace PrintLib {

namespace area_detail {

// One pair of opposite margins fitted to a paper length: none below zero,
// and together leaving at least a quarter of the length.
void FitMarginPair(std::int32_t& first, std::int32_t& second, std::int32_t length)
{
    first = std::max(first, 0);
    second = std::max(second, 0);
    const std::int64_t room = std::max<std::int64_t>(length - length / 4, 0);
    const std::int64_t sum = std::int64_t{first} + second;
    if (sum <= room)
        return;
    first = static_cast<std::int32_t>(room * first / sum);
    second = static_cast<std::int32_t>(room - first);
}

Spreadsheet::Print::Margins FittedMargins(Spreadsheet::Print::Margins margins, CSize paper)
{
    FitMarginPair(margins.left, margins.right, paper.cx);
    FitMarginPair(margins.top, margins.bottom, paper.cy);
    margins.header = std::clamp(margins.header, 0, std::max(paper.cy / 2, 0));
    margins.footer = std::clamp(margins.footer, 0, std::max(paper.cy / 2, 0));
    return margins;
}

} // namespace area_detail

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
        m_margins = area_detail::FittedMargins(settings.margins, m_paper);
        const auto& m = m_margins;
        // A page keeps at least one unit, so that the grid always advances.
        m_printable = {std::max(1, width - m.left - m.right), std::max(1, height - m.top - m.bottom)};
        m_sizesKnown = true;
    }
    return m_paper;
}

const Spreadsheet::Print::Margins& CArea::PageMargins()
{
    PaperSize();
    return m_margins;
}

CSize CArea::PrintableSize()
{
    PaperSize();
    return m_printable;
}

// The ends of the explicit page columns (rows), summed once: a large sheet
// has thousands of page rows, and every recorded operation looks one up.
const std::vector<long long>& CArea::ColumnEnds()
{
    const int count = ExplicitPageColumns();
    if (static_cast<int>(m_columnEnds.size()) != count) {
        m_columnEnds.clear();
        long long x = 0;
        for (int c = 0; c < count; ++c)
            m_columnEnds.push_back(x += PageColumnWidth(c));
    }
    return m_columnEnds;
}

const std::vector<long long>& CArea::RowEnds()
{
    const int count = ExplicitPageRows();
    if (static_cast<int>(m_rowEnds.size()) != count) {
        m_rowEnds.clear();
        long long depth = 0;
        for (int r = 0; r < count; ++r)
            m_rowEnds.push_back(depth += PageRowHeight(r));
    }
    return m_rowEnds;
}

int CArea::PageColumnStart(int column)
{
    const std::vector<long long>& ends = ColumnEnds();
    const int explicitCount = static_cast<int>(ends.size());
    if (column <= explicitCount)
        return column == 0 ? 0 : static_cast<int>(ends[static_cast<std::size_t>(column - 1)]);
    const long long last = ends.empty() ? 0 : ends.back();
    return static_cast<int>(last + static_cast<long long>(column - explicitCount) * PrintableSize().cx);
}

int CArea::PageRowStart(int row)
{
    const std::vector<long long>& ends = RowEnds();
    const int explicitCount = static_cast<int>(ends.size());
    if (row <= explicitCount)
        return row == 0 ? 0 : static_cast<int>(-ends[static_cast<std::size_t>(row - 1)]);
    const long long last = ends.empty() ? 0 : ends.back();
    return static_cast<int>(-(last + static_cast<long long>(row - explicitCount) * PrintableSize().cy));
}

// Page column 0 takes every x up to its right edge; column c > 0 takes
// start < x <= start + width. Past the explicit columns the widths are all
// the printable width, so the column is counted rather than looked up.
int CArea::PageColumnOf(int x)
{
    const std::vector<long long>& ends = ColumnEnds();
    // The first column whose right edge is at or past x.
    auto found = std::lower_bound(ends.begin(), ends.end(), static_cast<long long>(x));
    if (found != ends.end())
        return static_cast<int>(found - ends.begin());
    int base = static_cast<int>(ends.size());
    long long start = ends.empty() ? 0 : ends.back();
    const long long width = PrintableSize().cx;
    if (base == 0) {
        if (x <= width)
            return 0;
        base = 1;
        start = width;
    }
    return base + static_cast<int>((static_cast<long long>(x) - start - 1) / width);
}

// Page row 0 takes every y down to its bottom edge; row r > 0 takes
// top - height <= y <= top - 1.
int CArea::PageRowOf(int y)
{
    const std::vector<long long>& ends = RowEnds();
    // The first row whose bottom edge is at or below y (depths grow downwards).
    auto found = std::lower_bound(ends.begin(), ends.end(), -static_cast<long long>(y));
    if (found != ends.end())
        return static_cast<int>(found - ends.begin());
    int base = static_cast<int>(ends.size());
    long long top = ends.empty() ? 0 : -ends.back();
    const long long height = PrintableSize().cy;
    if (base == 0) {
        if (y >= -height)
            return 0;
        base = 1;
        top = -height;
    }
    return base + static_cast<int>((top - 1 - y) / height);
}

CPage* CArea::PageAt(CPoint point) { return &GridPage(PageColumnOf(point.x), PageRowOf(point.y)); }

CPage& CArea::GridPage(int column, int row)
{
    const std::pair<int, int> key{column, row};
    auto found = m_pages.find(key);
    if (found != m_pages.end())
        return *found->second;
    const int left = PageColumnStart(column);
    const int top = PageRowStart(row);
    CstSharedPtr<CPage> page(new CPage({left, top, left + PageColumnWidth(column), top - PageRowHeight(row)}));
    m_pages.emplace(key, page);
    m_pageList.push_back(key);
    return *page;
}

void CArea::OrderPages(bool acrossFirst)
{
    std::sort(m_pageList.begin(), m_pageList.end(), [acrossFirst](const auto& a, const auto& b) {
        return acrossFirst ? std::pair(a.second, a.first) < std::pair(b.second, b.first) : a < b;
    });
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

namespace area_detail {

// A host without a window for the printed shapes' views. Adding a view
// attaches it as the grid's host does, so it lays out what it shows (a
// button's caption, a text box's text) before it paints.
class CPrintedShapesHost : public VirtualForm::CFormImpl {
public:
    struct Hosted {
        Spreadsheet::Shapes::Shape* shape;
        CstSharedPtr<VirtualControls::CControl> view;
    };

    // Each shape's view from the program's view factory; shapes without
    // one are left out.
    explicit CPrintedShapesHost(const std::vector<Spreadsheet::Shapes::Shape*>& shapes)
    {
        for (Spreadsheet::Shapes::Shape* shape : shapes) {
            CstSharedPtr<VirtualControls::CControl> view(VirtualControls::MakeView(shape));
            if (!view)
                continue;
            m_hosted.push_back({shape, view});
            AddControl(view.Get());
        }
    }
    ~CPrintedShapesHost() override
    {
        for (auto it = m_hosted.rbegin(); it != m_hosted.rend(); ++it)
            RemoveControl(it->view.Get());
    }
    CPrintedShapesHost(const CPrintedShapesHost&) = delete;
    CPrintedShapesHost& operator=(const CPrintedShapesHost&) = delete;

    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        for (const Hosted& hosted : m_hosted)
            models.push_back(hosted.shape);
    }
    const std::vector<Hosted>& Views() const { return m_hosted; }

private:
    std::vector<Hosted> m_hosted;
};

} // namespace area_detail

void CArea::CompileShapes(CCmdRecordingDC& dc, Spreadsheet::ShapeList& shapes, double scale)
{
    // A shape wholly outside the printed cells is neither hosted nor drawn:
    // each range of a print area of many compiles only the shapes it meets.
    const std::optional<CRect> bounds = ShapePagesBounds();
    const CPoint at = dc.GetOrigin();
    std::vector<Spreadsheet::Shapes::Shape*> visible;
    for (unsigned i = 0; i < shapes.Count(); ++i)
        if (Spreadsheet::Shapes::Shape* shape = shapes.Item(i).Get(); shape && shape->Visible()) {
            if (bounds && !Spreadsheet::Cast::To<Spreadsheet::Shapes::Group>(shape)) {
                const CRect rect = GetShapeRect(*shape);
                if (OutsideBounds({rect.left + at.x, rect.top + at.y, rect.right + at.x, rect.bottom + at.y}, *bounds))
                    continue;
            }
            visible.push_back(shape);
        }
    const area_detail::CPrintedShapesHost host(visible);
    for (const auto& hosted : host.Views()) {
        Spreadsheet::Shapes::Shape* shape = hosted.shape;
        VirtualControls::CControl* view = hosted.view.Get();
        if (!view->IsVisible())
            continue;
        const CRect rect = GetShapeRect(*shape);
        const bool empty = rect.left == rect.right || rect.top == rect.bottom;
        if (empty && !Spreadsheet::Cast::To<Spreadsheet::Shapes::Connector>(shape))
            continue;
        const int width = view->GetWidth();
        const int height = view->GetHeight();
        view->SetSize(rect.right - rect.left, rect.top - rect.bottom);
        // A shape view draws at its own zoom: the printout's scale.
        ShapeUI::CControlImpl* part = VirtualControls::CSheetView::ShapePart(view);
        const double zoom = part ? part->zoom : 1.0;
        if (part && zoom != scale) {
            part->zoom = scale;
            part->OnZoomChanged();
        }
        const CPoint origin = dc.GetOrigin();
        dc.SetOrigin({origin.x + rect.left, origin.y + rect.top});
        const CstSharedPtr<CCommands> drawn = dc.RecordWhole([&] { view->Paint(dc); });
        dc.SetOrigin(origin);
        if (drawn->Count() > 0)
            PlaceShape({rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y},
                       drawn);
        if (part && part->zoom != zoom) {
            part->zoom = zoom;
            part->OnZoomChanged();
        }
        view->SetSize(width, height);
    }
    for (unsigned i = 0; i < shapes.Count(); ++i)
        if (auto* group = Spreadsheet::Cast::To<Spreadsheet::Shapes::Group>(shapes.Item(i).Get()))
            CompileShapes(dc, group->Members(), scale);
}

// A shape reaching into the bounds prints whole, on every page it covers,
// also past the bounds' last cell; one wholly outside them is not printed,
// as the cells around it are not. A rectangle starting exactly on a cut
// lies on the page after it.
// A shape that only touches the bounds, beside a print area's last column
// or below its last row, lies outside them; a line of no width lying on an
// edge is inside.
bool CArea::OutsideBounds(const CRect& rect, const CRect& bounds)
{
    const int left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const int top = std::max(rect.top, rect.bottom), bottom = std::min(rect.top, rect.bottom);
    const auto apart = [](int low, int high, int boundsLow, int boundsHigh) {
        return high > low ? low >= boundsHigh || high <= boundsLow : low > boundsHigh || high < boundsLow;
    };
    return apart(left, right, bounds.left, bounds.right) || apart(bottom, top, bounds.bottom, bounds.top);
}

void CArea::PlaceShape(const CRect& rect, const CstSharedPtr<CCommands>& drawn)
{
    const int left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const int top = std::max(rect.top, rect.bottom), bottom = std::min(rect.top, rect.bottom);
    if (const std::optional<CRect> bounds = ShapePagesBounds(); bounds && OutsideBounds(rect, *bounds))
        return;
    const int firstColumn = PageColumnOf(right > left ? left + 1 : left);
    int lastColumn = std::max(firstColumn, PageColumnOf(right));
    const int firstRow = PageRowOf(top > bottom ? top - 1 : top);
    int lastRow = std::max(firstRow, PageRowOf(bottom));
    // No real shape spans dozens of pages; an absurd extent from a file
    // must not make millions.
    constexpr int kMostPagesAcross = 64;
    lastColumn = std::min(lastColumn, firstColumn + kMostPagesAcross - 1);
    lastRow = std::min(lastRow, firstRow + kMostPagesAcross - 1);
    // Each page clips at the cuts to the other pages the shape covers;
    // beyond its outer edges it draws as far as the paper goes, as before.
    const CSize paper = PaperSize();
    const std::optional<CPoint> corner = SheetCorner();
    for (int column = firstColumn; column <= lastColumn; ++column)
        for (int row = firstRow; row <= lastRow; ++row) {
            CPage& page = GridPage(column, row);
            const int width = page.rect.right - page.rect.left, height = page.rect.top - page.rect.bottom;
            CRect clip{column > firstColumn ? 0 : -paper.cx, row > firstRow ? 0 : paper.cy,
                       column < lastColumn ? width : width + paper.cx, row < lastRow ? -height : -height - paper.cy};
            // A shape placed partly before the sheet's corner shows the
            // part on the sheet only, as the grid shows it.
            if (corner) {
                clip.left = std::max(clip.left, corner->x - page.rect.left);
                clip.top = std::min(clip.top, corner->y - page.rect.top);
            }
            page.commands->Add(CommandPtr(new Commands::CClipped(clip, {-page.rect.left, -page.rect.top}, drawn)));
        }
}

unsigned CAreaSheet::TypeId() { return Spreadsheet::Cast::TypeIdOf<CAreaSheet>(); }

const Spreadsheet::Print::PageSettings& CAreaSheet::GetPageSettings() const { return m_sheet->GetPageSettings(); }

Spreadsheet::PageSetup* CAreaSheet::GetPageSetup() const { return &m_sheet->GetPageSetup(); }

CAreaChartsheet::CAreaChartsheet(Spreadsheet::Chartsheet& sheet) : CAreaSheet(sheet) {}

namespace area_detail {

const Spreadsheet::Anchors::Absolute* AbsoluteAnchorOf(const Spreadsheet::Shapes::Shape& shape)
{
    return Spreadsheet::Cast::To<Spreadsheet::Anchors::Absolute>(
        static_cast<const Spreadsheet::Anchors::Anchor*>(shape.GetAnchor()));
}

} // namespace area_detail

void CAreaChartsheet::Compile()
{
    CArea::Compile();
    Spreadsheet::ShapeList& shapes = m_sheet->GetShapes();
    if (shapes.Count() == 0)
        return;
    // The sheet's chart is one page: what reaches past the printable area
    // is drawn smaller, as a whole, instead of being cut across pages.
    const CSize printable = PrintableSize();
    double right = 0, bottom = 0;
    for (unsigned i = 0; i < shapes.Count(); ++i)
        if (const Spreadsheet::Shapes::Shape* shape = shapes.Item(i).Get())
            if (const auto* anchor = area_detail::AbsoluteAnchorOf(*shape)) {
                right = std::max(right, double(anchor->x) + anchor->width);
                bottom = std::max(bottom, double(anchor->y) + anchor->height);
            }
    m_scale = 1.0;
    if (right > printable.cx && printable.cx > 0)
        m_scale = std::min(m_scale, printable.cx / right);
    if (bottom > printable.cy && printable.cy > 0)
        m_scale = std::min(m_scale, printable.cy / bottom);
    CCmdRecordingDC dc(*this);
    CompileShapes(dc, shapes, m_scale);
}

CRect CAreaChartsheet::GetShapeRect(const Spreadsheet::Shapes::Shape& shape)
{
    const auto* anchor = area_detail::AbsoluteAnchorOf(shape);
    if (!anchor)
        return {};
    const auto scaled = [this](double length) { return static_cast<int>(std::floor(length * m_scale)); };
    return {scaled(anchor->x), -scaled(anchor->y), scaled(double(anchor->x) + anchor->width),
            -scaled(double(anchor->y) + anchor->height)};
}

} // namespace PrintLib
