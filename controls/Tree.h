#pragma once
// The tree view: a vertically scrolling list of the visible items of a
// tree model, indented by depth, with expander squares, check boxes,
// icons, columns under a column header, grid lines, a selection, hot
// tracking and tooltips. The rows follow the model item by item; while
// screen updating is off they wait for one rebuild.

#include "controls/ControlContainer.h"

#include <cstdint>
#include <deque>
#include <map>

namespace Spreadsheet::Vba::Controls {
class Tree;
class TreeItem;
class TreeItems;
} // namespace Spreadsheet::Vba::Controls
namespace TextDrawingUtils {
class CTextFont;
}

namespace VirtualControls {

class CTree : public CControlWithScrollbars<CControlVba> {
public:
    using Item = Spreadsheet::Vba::Controls::TreeItem;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    explicit CTree(Spreadsheet::Vba::Controls::Tree* model);
    ~CTree() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CTree>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    void OnEventFired(const EventService::CEvent& event) override;
    CRect GetClientRect() override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnRButtonDown(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnMouseWheel(unsigned flags, int delta, CPoint point) override;
    void OnMouseHover(CPoint point) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    bool AcceptsMouseWheel() override { return true; }
    void OnAttach() override;
    void OnDetach() override;
    void OnSizeChanged() override;
    void OnVerticalScrollbarCreated() override;
    void OnVerticalScroll(std::uint32_t value) override;
    void OnHorizontalScroll(std::uint32_t value) override;

    const std::deque<Item*>& Rows() const { return m_rows; }
    std::uint32_t FirstVisible() const { return m_first; }
    std::uint32_t LastVisible() const { return m_last; }
    int RowHeight() const { return m_rowHeight; }
    std::uint32_t HotRow() const { return m_hotRow; }
    bool IsUpToDate() const { return m_upToDate; }
    CRect RowArea();
    CRect RowRect(std::uint32_t row);
    std::uint32_t RowAt(CPoint point);
    std::uint32_t ColumnAt(CPoint point);
    CRect GetStateRect(std::uint32_t row);
    CRect GetCheckRect(std::uint32_t row, std::uint32_t column);
    void SetFirstVisible(std::uint32_t first);

    // Appends the rows of the items and of their expanded descendants; a
    // missing collection fails.
    void RebuildItems(const Spreadsheet::Vba::Controls::TreeItems* items);

private:
    void Rebuild();
    void Reindex();
    void Refresh(bool rebuild);
    std::uint32_t RowOf(const Item* item) const;
    std::uint32_t InsertTree(std::uint32_t at, const Item* item);
    void CollapseItem(const Item* item);
    void RemoveDescendantRows(std::uint32_t row);
    void OnItemAdded(Item* item);
    void OnItemRemoved(const Item* item);
    void OnExpandedChanged(Item* item);
    void ShowSelected();
    void UpdateVisibleRange();
    void UpdateScrollbar();
    void MeasureRowHeight();
    void SetHotRow(std::uint32_t row, std::uint32_t column, std::uint32_t check);
    void SelectRow(std::uint32_t row);
    bool ScreenUpdating() const;
    int HeaderBand();
    std::uint32_t CheckAt(std::uint32_t row, CPoint point);
    void PaintRow(DrawingLib::IDeviceContext& dc, std::uint32_t row, TextDrawingUtils::CTextFont& font);

    Spreadsheet::Vba::Controls::Tree* m_tree;
    std::uint32_t m_first = 0;
    std::uint32_t m_last = 0;
    int m_rowHeight = 0;
    std::uint32_t m_hotRow = kNone;
    std::uint32_t m_hotColumn = kNone;
    std::uint32_t m_hotCheck = kNone;
    std::deque<Item*> m_rows;
    std::map<const Item*, std::uint32_t> m_index;
    bool m_upToDate = true;
};

} // namespace VirtualControls
