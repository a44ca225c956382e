#pragma once
// The strip of column captions above the rows of a list. It works out the
// column widths the list lays its cells by, lets the user drag a column's
// right edge, and moves left as the list's horizontal scroll bar moves
// right.

#include "controls/ControlVba.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet::Vba::Controls {
class Header;
}

namespace VirtualControls {

class CHeader : public CControlVba {
public:
    static constexpr std::uint32_t None = 0xFFFFFFFFu;
    // Within this distance of a column's right edge the edge can be dragged.
    static constexpr int kEdgeReach = 60;
    // A column dragged narrower than this keeps its width.
    static constexpr int kMinimumWidth = 200;

    explicit CHeader(Spreadsheet::Vba::Controls::Header* model);
    ~CHeader() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CHeader>(); }
    const void* Cast(unsigned typeId) const override
    {
        return typeId == TypeId() ? this : CControlVba::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : CControlVba::Cast(typeId); }

    // Whether a column keeps its own width; every width stays fixed here.
    virtual bool AcceptColumnWidth(std::uint32_t automaticSoFar, std::uint32_t column, std::int32_t width);

    void OnEventFired(const EventService::CEvent& event) override;
    CRect GetClientRect() override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    std::uint32_t GetCursor(CPoint point) override;
    void OnAttach() override;
    void OnSizeChanged() override;

    // The width of column j; 0 past the last column.
    std::int32_t ColumnWidth(std::uint32_t column) const;
    std::uint32_t ColumnCount() const { return static_cast<std::uint32_t>(m_widths.size()); }
    const std::vector<std::int32_t>& Widths() const { return m_widths; }
    void ComputeWidths();
    // The column whose right edge lies within reach of x, or none.
    std::uint32_t EdgeAt(int x);
    std::uint32_t HotColumn() const { return m_hot; }
    std::uint32_t ResizedColumn() const { return m_resized; }
    // The linked horizontal scroll bar's value; 0 without one.
    int ScrollPosition() const;

private:
    Spreadsheet::Vba::Controls::Header* m_header;
    std::vector<std::int32_t> m_widths{0};
    std::uint32_t m_hot = None;
    std::uint32_t m_resized = None;
};

} // namespace VirtualControls
