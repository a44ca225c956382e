#pragma once
// The view of a worksheet: row and column headers, frozen panes, the
// scrolling rows and columns, the cells with their formats, the selection
// and the copy marquee. A layout pass works out which rows, columns and
// cells are visible and where; painting only reads its results. Lengths are
// units (thousandths of an inch, y up); rows and columns are addressed by
// their visible positions in the geometry and by their numbers everywhere
// the model is concerned.

#include "controls/SheetView.h"
#include "foundation/CellRange.h"
#include "foundation/CellReference.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {
class Font;
}
namespace DrawingLib::GraphicShape {
class CShape;
}
namespace DrawingLib::Image {
class CContext;
}
namespace TextDrawingUtils {
class CRichTextLayout;
class CText;
}
namespace Spreadsheet {
class Book;
class BorderElement;
class Cell;
class Comment;
namespace Validation {
class Rule;
}
class DataView;
class Datasheet;
class Fill;
class Hyperlink;
struct FormattedValue;
namespace Vba::Controls {
class DatasheetLayout;
class DatasheetView;
} // namespace Vba::Controls
} // namespace Spreadsheet

namespace VirtualControls {

namespace DatasheetView {

// One visible cell (or merged range) as painting needs it.
class CDrawInfo : public Spreadsheet::Object {
public:
    CDrawInfo();
    ~CDrawInfo() override;
    const void* Cast(unsigned /*typeId*/) const override { return nullptr; }
    void* Cast(unsigned /*typeId*/) override { return nullptr; }

    _st_range range;
    const Spreadsheet::BorderElement* bottom = nullptr;
    const Spreadsheet::BorderElement* left = nullptr;
    const Spreadsheet::BorderElement* right = nullptr;
    const Spreadsheet::BorderElement* top = nullptr;
    const Spreadsheet::BorderElement* diagonalUp = nullptr;
    const Spreadsheet::BorderElement* diagonalDown = nullptr;
    Spreadsheet::Cell* cell = nullptr;
    const Spreadsheet::Fill* fill = nullptr;
    CRect cellRect;
    std::shared_ptr<TextDrawingUtils::CRichTextLayout> richText;
    std::unique_ptr<Spreadsheet::FormattedValue> formattedValue;
    CstSharedPtr<TextDrawingUtils::CText> text;
    CRect textRect;
};

// The text rectangle of a visible cell that carries a hyperlink.
struct CHyperlinkArea {
    CRect rect;
    Spreadsheet::Hyperlink* hyperlink = nullptr;
};

// A row's top edge (or a column's left edge) and its size.
struct CSpan {
    int pos = 0;
    int size = 0;
};

// What the formula bar sees of the view.
class CControl {
public:
    virtual ~CControl();

    virtual CRect GetRangeRect(const _st_range& range) = 0;
    // The first selection range with the sheet's index; empty without a
    // worksheet or a selection.
    virtual _st_ref GetSelectionRef() = 0;
    virtual _st_range GetVisibleRange() = 0;
    virtual bool IsRangeVisible(const _st_range& range) = 0;
    virtual void Invalidate() = 0;
    // Grows or shrinks the highlights to index + 1 entries.
    void SetReferenceHighlight(std::size_t index, const _st_range& range, std::uint32_t colour);

    struct Highlight {
        _st_range range;
        std::uint32_t colour = 0;
    };

    std::uint32_t backgroundColour = 0xFFFFFF;
    std::uint32_t windowColour;
    std::vector<Highlight> referenceHighlights;
    Spreadsheet::Book* book = nullptr;
    Spreadsheet::Datasheet* worksheet = nullptr;
    Spreadsheet::Vba::Controls::DatasheetView* controlModel = nullptr;
    Spreadsheet::DataView* viewSettings = nullptr;
    std::map<std::pair<std::int32_t, std::int32_t>, std::shared_ptr<TextDrawingUtils::CRichTextLayout>> richTextCache;
    std::map<std::pair<std::int32_t, std::int32_t>, CstSharedPtr<TextDrawingUtils::CText>> textCache;
    bool refreshPending = false;
    std::int32_t leftColumn = 0;
    std::int32_t rightColumn = 0;
    std::int32_t topRow = 0;
    std::int32_t bottomRow = 0;

protected:
    CControl();
};

} // namespace DatasheetView

class CDatasheetView : public CSheetView, public DatasheetView::CControl {
public:
    using CDrawInfo = DatasheetView::CDrawInfo;
    using CSpan = DatasheetView::CSpan;

    // Rows and columns of a sheet.
    static constexpr std::int32_t kRowLimit = 0x100000;
    static constexpr std::int32_t kColumnLimit = 0x4000;
    // Cursors of the program's own arrows and cross.
    static constexpr std::uint32_t kCursorDownArrow = 24002;
    static constexpr std::uint32_t kCursorCross = 24003;
    static constexpr std::uint32_t kCursorRightArrow = 24004;
    static constexpr std::uint32_t kCursorSizeWE = 32644;
    static constexpr std::uint32_t kCursorSizeNS = 32645;
    static constexpr std::uint32_t kCursorHand = 32649;

    explicit CDatasheetView(Spreadsheet::Vba::Controls::DatasheetView* model);
    ~CDatasheetView() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CDatasheetView>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : CSheetView::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : CSheetView::Cast(typeId); }

    // ---- The formula bar's interface.
    CRect GetRangeRect(const _st_range& range) override { return RangeToRect(range); }
    _st_ref GetSelectionRef() override;
    _st_range GetVisibleRange() override;
    bool IsRangeVisible(const _st_range& range) override;
    void Invalidate() override { CSheetView::Invalidate(); }

    // ---- The control and the sheet view.
    void OnEventFired(const EventService::CEvent& event) override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnTimer(bool firstTimer) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnRButtonDown(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnMouseWheel(unsigned keys, int delta, CPoint point) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnCaptureLost() override;
    bool AcceptsMouseWheel() override { return true; }
    // Enter moves the active cell or pastes; the host must not take it.
    bool WantsReturn() override { return true; }
    bool IsTabStop() override { return true; }
    std::uint32_t GetCursor(CPoint point) override;
    std::u16string GetPopupMenu() override { return u"Cell"; }
    void UpdateCommand(Spreadsheet::Menu::Control* control) override;
    void OnCommand(const std::u16string& tag) override;
    void OnAttach() override;
    void OnVerticalScroll(std::uint32_t position) override;
    void OnHorizontalScroll(std::uint32_t position) override;
    void OnLayoutAttached() override;
    void OnScreenUpdatingChanged(bool on) override;
    void OnProtectionChanged() override;
    void OnUnbindSheet() override;
    void OnBindSheet() override;
    void LayoutView() override;
    void UpdateHorizontalScrollbar() override;
    void UpdateVerticalScrollbar() override;
    // Shapes show while their anchor's cells are visible, placed by the
    // anchor; grouped shapes take their place inside their group.
    bool IsShapeVisible(Spreadsheet::Shapes::Shape* shape) override;
    CRect GetShapeRect(Spreadsheet::Shapes::Shape* shape) override;
    // Comment boxes: a hovered commented cell shows its note until a key,
    // the wheel, a click or a move off the cell hides it.
    _st_range CommentCellAt(CPoint point);
    void OnMouseHover(CPoint point) override;
    void HideComments();
    const std::vector<_st_point>& ShownComments() const { return m_shownComments; }
    // The shapes, then the validation list button while it shows.
    void CollectChildren(std::vector<Spreadsheet::Shapes::Shape*>& shapes) override;
    // The list button of the active cell's list validation, made on first
    // use and hidden for other cells.
    void UpdateListButton(Spreadsheet::Validation::Rule* rule);
    Spreadsheet::Shapes::Shape* ListButton() const { return m_listButton.Get(); }
    // The input message of the active cell's rule, below and right of it.
    void UpdateInputMessage(Spreadsheet::Validation::Rule* rule);
    Spreadsheet::Shapes::Shape* InputMessage() const { return m_inputMessage.Get(); }
    // The filter buttons of the sheet's tables, on the header cells of the
    // columns whose filter shows one.
    void CreateTableHeaderButtons();
    const std::vector<Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>>& FilterButtons() const
    {
        return m_filterButtons;
    }

    // ---- Headers, so that a derived view can restyle them.
    virtual void DrawOverlay(DrawingLib::IDeviceContext& dc, const CRect& client);
    virtual void DrawHeaderBackground(DrawingLib::IDeviceContext& dc, const CRect& client);
    virtual std::u16string GetColumnName(std::int32_t column);
    virtual void DrawRowLabel(DrawingLib::IDeviceContext& dc, const CRect& rect, std::int32_t row);
    virtual void DrawColumnLabel(DrawingLib::IDeviceContext& dc, const CRect& rect, std::int32_t column);
    virtual void MeasureHeaders(DrawingLib::IDeviceContext& dc);

    // ---- Cell records.
    virtual CstSharedPtr<CDrawInfo> CreateDrawInfo();
    virtual void OnDrawInfoAdded(CDrawInfo& /*info*/) {}
    virtual void LayoutCellText(DrawingLib::IDeviceContext& dc, CDrawInfo& info, const CRect& cellRect,
                                TextDrawingUtils::CText& text);
    virtual std::shared_ptr<TextDrawingUtils::CRichTextLayout> LayoutRichText(DrawingLib::IDeviceContext& dc, CDrawInfo& info,
                                                                        Spreadsheet::Cell& cell);
    virtual bool HasRichText(const Spreadsheet::Cell& cell);
    // Where the layout's first run starts inside its box: 0, or below
    // the top (y up) when the text is centred vertically.
    static CPoint RichTextFirstLine(const TextDrawingUtils::CRichTextLayout& layout);
    // How far a cell's rich text may run beyond its range over empty
    // cells: to the right up to the right column, to the left up to the
    // left column of its pane (not for wrapped text).
    int RichTextRoomOnTheRight(const Spreadsheet::Cell& cell, const _st_range& range);
    int RichTextRoomOnTheLeft(const Spreadsheet::Cell& cell, const _st_range& range);
    virtual void BeforeDrawContent(DrawingLib::IDeviceContext& /*dc*/, CDrawInfo& /*info*/) {}
    virtual void AdjustTextBox(CRect& /*box*/) {}
    virtual void OnCellChanged(Spreadsheet::Cell& cell);
    virtual bool AreHeadersVisible();

    // ---- Geometry (visible positions unless said otherwise).
    int GetRowHeight(std::int32_t row);
    int GetColumnWidth(std::int32_t column);
    std::int32_t GetRowCount();
    std::int32_t GetColumnCount();
    void SetTopRow(std::int32_t row);
    void SetLeftColumn(std::int32_t column);
    // Row and column numbers to visible positions.
    _st_range ToVisibleRange(const _st_range& range);
    // The range in numbers; {left, top, right, bottom}.
    CRect RangeToRect(const _st_range& range);
    CRect SelectionRangeToRect(const _st_range& range, bool includeHeaders);
    // Hit tests: numbers, or -1.
    std::int32_t RowAt(int y);
    std::int32_t ColumnAt(int x);
    _st_range CellAt(CPoint point);
    // Visible positions of the border within reach, or -1.
    std::int32_t RowBorderAt(int y);
    std::int32_t ColumnBorderAt(int x);
    void ScrollIntoView(const _st_range& range);
    void UpdateScrollExtents();
    void Refresh();

    // ---- Selection and input helpers.
    // Flags: 1 grow the selection to merged ranges, 2 scroll the active
    // cell into view, 4 the focus cell, 8 the selection's first cell.
    void Select(const _st_range& active, const _st_range& focus, std::uint32_t flags);
    void MouseSelect(CPoint point, unsigned message);
    void MoveActiveCell(unsigned key, unsigned repeat, bool control);
    // Tab and Shift+Tab: the next cell to the right or left; inside a
    // selection of several cells, its next cell row by row (from its end
    // round to its start), the selection kept.
    void TabActiveCell(bool back);
    void ExtendSelection(unsigned key, unsigned repeat, bool control);
    void CopyToClipboard(bool cut);
    void Paste();
    void ClearContents();
    bool IsSelectable(std::int32_t row, std::int32_t column);
    bool IsSelectionRestricted();

    // ---- State read by tests and the bars.
    double GetZoom();
    std::int32_t GetFrozenRows();
    std::int32_t GetFrozenColumns();
    Spreadsheet::Vba::Controls::DatasheetLayout* Layout();
    int RowHeaderWidth() const { return m_rowHeaderWidth; }
    int ColumnHeaderHeight() const { return m_columnHeaderHeight; }
    double FontRatio() const { return m_fontRatio; }
    const std::vector<CstSharedPtr<CDrawInfo>>& Records() const { return m_records; }
    const std::vector<std::shared_ptr<DatasheetView::CHyperlinkArea>>& HyperlinkAreas() const { return m_hyperlinks; }
    const std::vector<CSpan>& ScrollingRows() const { return m_rows; }
    const std::vector<CSpan>& ScrollingColumns() const { return m_columns; }
    const std::vector<CSpan>& FrozenRowSpans() const { return m_frozenRows; }
    const std::vector<CSpan>& FrozenColumnSpans() const { return m_frozenColumns; }
    std::int32_t RowExtent() const { return m_rowExtent; }
    std::int32_t ColumnExtent() const { return m_columnExtent; }
    bool CopyMarqueeOn() const { return m_copyMarquee; }
    int MarqueeDashOffset() const { return m_marqueeDashOffset; }
    std::int32_t ResizedColumn() const { return m_resizedColumn; }
    std::int32_t ResizedRow() const { return m_resizedRow; }
    // One and two pixels in units.
    static int OnePixel();
    static int TwoPixels();

protected:
    void BuildRecords(DrawingLib::IDeviceContext& dc);
    CstSharedPtr<CDrawInfo> BuildRecord(DrawingLib::IDeviceContext& dc, std::int32_t row, std::int32_t column);
    void ClearCaches();
    void DropCachedRange(const _st_range& range);
    void UpdateCopyMarquee();
    void SendSelectionChanged();

private:
    void ComputeFontRatio();
    CRect ShapeRectAt(Spreadsheet::Shapes::Shape* shape, int depth);
    void HideCommentsOnMove(CPoint point);
    void UpdateValidationAids();
    void DropValidationAids();
    void DrawComments(DrawingLib::IDeviceContext& dc);
    void DrawCommentBox(DrawingLib::IDeviceContext& dc, const _st_point& at, Spreadsheet::Comment& comment);
    int RowEdge(std::int32_t visibleRow);
    int ColumnEdge(std::int32_t visibleColumn);
    void DrawCellBackground(DrawingLib::IDeviceContext& dc, const CDrawInfo* info);
    void DrawBorders(DrawingLib::IDeviceContext& dc, const CDrawInfo& info);
    void DrawHighlights(DrawingLib::IDeviceContext& dc);
    void DrawContent(DrawingLib::IDeviceContext& dc, CDrawInfo& info);
    void DrawDataBar(DrawingLib::IDeviceContext& dc, const CDrawInfo& info);
    void DrawSelectionFrame(DrawingLib::IDeviceContext& dc, const _st_range& range);
    void DrawCopyMarquee(DrawingLib::IDeviceContext& dc);
    void DrawSheetPicture(DrawingLib::IDeviceContext& dc, const CRect& client);
    bool ClipToHeaders(CRect& frame);
    void DrawHandle(DrawingLib::IDeviceContext& dc, CPoint at, std::uint32_t colour);
    Platform::Font* HeaderFont(DrawingLib::IDeviceContext& dc);
    bool IsSelected(const CDrawInfo& info);
    _st_point Step(_st_point from, unsigned key);
    bool IsLockedModel();

    std::int32_t m_columnCount = -1;
    std::int32_t m_rowCount = -1;
    _st_point m_pointerCell;
    bool m_defaultsSet = false;
    int m_defaultRowHeight = 0;
    int m_defaultColumnWidth = 0;
    int m_rowHeaderWidth = 0;
    int m_columnHeaderHeight = 0;
    double m_fontRatio = 1.0;
    std::int32_t m_resizedColumn = -1;
    std::int32_t m_resizedRow = -1;
    std::vector<CstSharedPtr<CDrawInfo>> m_records;
    std::vector<CSpan> m_rows;
    std::vector<CSpan> m_columns;
    std::vector<CSpan> m_frozenRows;
    std::vector<CSpan> m_frozenColumns;
    int m_marqueeDashOffset = 0;
    bool m_selecting = false;
    std::vector<std::shared_ptr<DatasheetView::CHyperlinkArea>> m_hyperlinks;
    Spreadsheet::Hyperlink* m_pressedHyperlink = nullptr;
    std::int32_t m_columnExtent = 0;
    std::int32_t m_rowExtent = 0;
    std::unique_ptr<Platform::Font> m_headerFont;
    bool m_copyMarquee = false;
    CstSharedPtr<DrawingLib::GraphicShape::CShape> m_marqueeShape;
    bool m_clipboardWatched = false;
    // The worksheet's background picture, decoded on binding; null for none.
    Spreadsheet::SharedPtr<DrawingLib::Image::CContext> m_sheetPicture;
    std::vector<_st_point> m_shownComments;
    Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape> m_listButton;
    Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape> m_inputMessage;
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>> m_filterButtons;
};

} // namespace VirtualControls
