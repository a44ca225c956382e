#pragma once
// Printable areas: one sheet prepared for printing. An area cuts what it
// prints into a grid of pages (page columns left to right from x = 0, page
// rows downwards from y = 0), draws itself once onto a recording device
// context that keeps the commands of each page, and hands out its pages
// by index: a worksheet's in its page setup's page order, others in the
// order they were first drawn on. A page nothing is drawn on does not
// exist.

#include "foundation/CellReference.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "foundation/Object.h"
#include "model/PrintSettings.h"
#include "model/Sheet.h"
#include "print/Commands.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet {
class Chartsheet;
class Datasheet;
class ShapeList;
namespace Shapes {
class Shape;
}
} // namespace Spreadsheet

namespace PrintLib {

class CCmdRecordingDC;

class CArea : public Spreadsheet::Object {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    // Draws the area's contents onto the pages once.
    virtual void Compile() { m_compiled = true; }
    virtual int PageColumnWidth(int column);
    virtual int PageRowHeight(int row);
    virtual const Spreadsheet::Print::PageSettings& GetPageSettings() const = 0;
    virtual Spreadsheet::PageSetup* GetPageSetup() const = 0;
    // A shape's rectangle in page coordinates; empty when it has no place.
    virtual CRect GetShapeRect(const Spreadsheet::Shapes::Shape& shape);
    // Headers and footers of every page, once the job knows where the
    // area's pages fall in it: the first one is job page firstJobPage
    // (0-based) of jobPageCount.
    virtual void CompilePageHeaders(std::size_t /*firstJobPage*/, std::size_t /*jobPageCount*/) {}

    bool IsCompiled() const { return m_compiled; }
    std::size_t PageCount() const { return m_pageList.size(); }
    // Internal checks: "PrintArea::GetPage invalid index", "Invalid page
    // coordinate".
    CPage& GetPage(std::size_t index);
    // The page whose column holds x and whose row holds y, made when
    // missing.
    virtual CPage* PageAt(CPoint point);
    void PlayPage(DrawingLib::IDeviceContext& dc, std::size_t index);

    // Portrait or landscape as the page settings say.
    CSize PaperSize();
    CSize PrintableSize();
    // The page settings' margins as the page is laid out: margins that would
    // leave less than a quarter of the paper's width (height) to print on
    // shrink, in proportion, until they leave that much. Every use of the
    // margins (the cut into pages, where a page is drawn, the headers)
    // takes them from here.
    const Spreadsheet::Print::Margins& PageMargins();

protected:
    // Page columns (rows) with a size of their own; those after them take
    // the printable size.
    virtual int ExplicitPageColumns() const { return 0; }
    virtual int ExplicitPageRows() const { return 0; }
    // x of page column c and y of page row r.
    int PageColumnStart(int column);
    int PageRowStart(int row);
    int PageColumnOf(int x);
    int PageRowOf(int y);
    // Numbers the pages down the page rows first, then across the page
    // columns; or across first.
    void OrderPages(bool acrossFirst);
    // The visible shapes of the list drawn by their views, groups after.
    void CompileShapes(CCmdRecordingDC& dc, Spreadsheet::ShapeList& shapes, double scale);
    // The printed cells: a shape reaching into them prints on every page it
    // covers, one wholly outside them not at all; none: every shape prints.
    virtual std::optional<CRect> ShapePagesBounds() { return std::nullopt; }
    // Where the sheet's first cell starts: nothing of a shape left of it or
    // above it is on the sheet, so none of it prints; none: no such edge.
    virtual std::optional<CPoint> SheetCorner() { return std::nullopt; }

private:
    CPage& GridPage(int column, int row);
    // What a shape drew, played by every page its rectangle covers.
    void PlaceShape(const CRect& rect, const CstSharedPtr<CCommands>& drawn);
    // Whether the rectangle (in the area's coordinates) lies wholly outside
    // the bounds.
    static bool OutsideBounds(const CRect& rect, const CRect& bounds);
    const std::vector<long long>& ColumnEnds();
    const std::vector<long long>& RowEnds();

    bool m_compiled = false;
    bool m_sizesKnown = false;
    CSize m_paper;
    CSize m_printable;
    Spreadsheet::Print::Margins m_margins;
    std::vector<std::pair<int, int>> m_pageList;
    std::map<std::pair<int, int>, CstSharedPtr<CPage>> m_pages;
    std::vector<long long> m_columnEnds;
    std::vector<long long> m_rowEnds;
};

class CAreaSheet : public CArea {
public:
    explicit CAreaSheet(Spreadsheet::Sheet& sheet) : m_sheet(&sheet) {}
    static unsigned TypeId();
    const void* Cast(unsigned id) const override { return id == TypeId() ? this : nullptr; }
    void* Cast(unsigned id) override { return id == TypeId() ? this : nullptr; }

    const Spreadsheet::Print::PageSettings& GetPageSettings() const override;
    Spreadsheet::PageSetup* GetPageSetup() const override;
    Spreadsheet::Sheet& GetSheet() const { return *m_sheet; }
    double Scale() const { return m_scale; }

protected:
    Spreadsheet::SharedPtr<Spreadsheet::Sheet> m_sheet;
    double m_scale = 1.0;
};

// The ranges of the sheet's print area in their order, each printed on
// pages of its own; none when the sheet has no print area.
std::vector<_st_range> PrintAreaRanges(Spreadsheet::Datasheet& sheet);

class CAreaDatasheet : public CAreaSheet {
public:
    struct Band {
        std::int32_t first = 0; // offsets from the printed range's first column (row)
        std::int32_t last = 0;
        int start = 0;
        int size = 0;
    };
    struct Span {
        int start = 0;
        int size = 0;
    };

    // The sheet's print area, or its first range when it has several;
    // else the one range given.
    explicit CAreaDatasheet(Spreadsheet::Datasheet& sheet, std::optional<_st_range> printArea = std::nullopt);

    void Compile() override;
    int PageColumnWidth(int column) override;
    int PageRowHeight(int row) override;
    CRect GetShapeRect(const Spreadsheet::Shapes::Shape& shape) override;
    int ExplicitPageColumns() const override { return static_cast<int>(m_pageColumns.size()); }
    int ExplicitPageRows() const override { return static_cast<int>(m_pageRows.size()); }
    std::optional<CRect> ShapePagesBounds() override;
    std::optional<CPoint> SheetCorner() override;
    void CompilePageHeaders(std::size_t firstJobPage, std::size_t jobPageCount) override;

    // The #REF! reference while nothing is printed.
    const _st_ref& PrintedRange() const { return m_printed; }
    const std::vector<Band>& PageColumns() const { return m_pageColumns; }
    const std::vector<Band>& PageRows() const { return m_pageRows; }
    // Page coordinates of a range of the sheet.
    CRect RangeRect(const _st_range& range) const;
    // The work the last compile spent on the empty positions' conditional
    // fills: the ranges it walked and the positions it evaluated.
    std::int64_t EmptyPositionSpend() const { return m_emptyPositionSpend; }

private:
    Spreadsheet::Datasheet& Datasheet() const;
    void CalculatePrintedRange();
    void BreakPages();
    void DrawRowFills(CCmdRecordingDC& dc);
    void DrawCells(CCmdRecordingDC& dc);
    void DrawEmptyPositionFills(CCmdRecordingDC& dc);
    void PrintEmptyPositionFill(CCmdRecordingDC& dc, std::int32_t row, std::int32_t column);
    CRect MemberRect(const Spreadsheet::Shapes::Shape& shape, const CRect& group);
    // A length of the sheet at the printout's scale.
    int Scaled(int length) const;
    int ColumnX(std::int32_t column) const;
    int RowY(std::int32_t row) const;

    std::optional<_st_range> m_printArea;
    _st_ref m_printed;
    // A print area that holds no cell and no shape: no page, no shape.
    bool m_printsNothing = false;
    std::vector<Band> m_pageColumns;
    std::vector<Band> m_pageRows;
    std::vector<Span> m_columns;
    std::vector<Span> m_rows;
    std::int64_t m_emptyPositionSpend = 0;
};

class CAreaChartsheet : public CAreaSheet {
public:
    explicit CAreaChartsheet(Spreadsheet::Chartsheet& sheet);
    void Compile() override;
    CRect GetShapeRect(const Spreadsheet::Shapes::Shape& shape) override;
};

} // namespace PrintLib
