#pragma once
// The list box: the rows of a list model under a column header, with
// optional check boxes in the first column, single or toggling multiple
// selection, and the model's scroll bars for rows and wide columns. The
// drop-down list of a combo box is one too.

#include "controls/ControlContainer.h"
#include "drawing/TextFont.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Vba::Controls {
class ListData;
class List;
class Scrollbar;
} // namespace Spreadsheet::Vba::Controls

namespace VirtualControls {

class CHeader;

class CListBox : public CControlWithScrollbars<CControlVba> {
public:
    static constexpr int None = -1;

    explicit CListBox(Spreadsheet::Vba::ControlData* model);
    ~CListBox() override;

    // Whether at least as many of the column's texts fit the width as do not.
    virtual bool ColumnFitsItems(std::uint32_t column, int width);
    // Sets the font of the list's text; the base keeps the default.
    virtual void ApplyFont(TextDrawingUtils::CTextFont& font);

    void OnEventFired(const EventService::CEvent& event) override;
    void Invalidate() override;
    std::u16string GetToolTipText() override { return m_hoverText; }
    void Paint(DrawingLib::IDeviceContext& dc) override;
    // The list lays its own surface first.
    bool PaintsItsWholeArea() override { return Model() != nullptr; }
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnMouseWheel(unsigned flags, int delta, CPoint point) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnChar(char16_t character, unsigned repeat, unsigned flags) override;
    bool AcceptsMouseWheel() override { return true; }
    void OnAttach() override;
    void OnSizeChanged() override;
    void OnVerticalScroll(std::uint32_t value) override;
    void OnHorizontalScroll(std::uint32_t value) override;

    void SetTopIndex(std::uint32_t index);
    std::uint32_t TopIndex() const { return m_top; }
    int RowHeight() const { return m_rowHeight; }
    const CRect& ListArea() const { return m_area; }
    CHeader* Header() const { return m_header; }
    int HoverRow() const { return m_hoverRow; }
    int HotCheckBoxRow() const { return m_hotCheck; }
    // The row under a point, or none.
    int RowAt(CPoint point) const;
    // The row whose check box lies under a point, or none.
    int CheckBoxAt(CPoint point) const;
    // A value as the list shows it: a string up to its first line feed.
    static std::u16string CellText(const _st_variant& value);

protected:
    Spreadsheet::Vba::Controls::ListData* ListPart() const { return m_list; }

private:
    Spreadsheet::Vba::Controls::Scrollbar* VerticalBar() const;
    int HorizontalPosition() const;
    std::uint32_t ItemCount() const;
    std::uint32_t ListIndex() const;
    bool HasCheckBoxes() const;
    void LayoutArea();
    void UpdateScrollRange();
    void EnsureVisible();
    void SelectAll();
    void SubscribeRows();
    void PaintRow(DrawingLib::IDeviceContext& dc, std::uint32_t row, const CRect& rect, bool selected, bool hover);

    Spreadsheet::Vba::Controls::ListData* m_list;
    CHeader* m_header = nullptr;
    int m_hotCheck = None;
    int m_hoverRow = None;
    int m_rowHeight = 0;
    CRect m_area;
    TextDrawingUtils::CTextFont m_font;
    std::u16string m_hoverText;
    std::uint32_t m_top = 0;
    const EventService::CSender* m_rowsSender = nullptr;
};

// The ListBox of user forms: the list in the model's font.
class CListBoxVba : public CListBox {
public:
    explicit CListBoxVba(Spreadsheet::Vba::Controls::List* model);
    void ApplyFont(TextDrawingUtils::CTextFont& font) override;

private:
    Spreadsheet::Vba::Controls::List* m_model;
};

} // namespace VirtualControls
