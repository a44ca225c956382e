#pragma once
// The view of a worksheet: frozen rows and columns, grid lines, headings,
// zero display, selection hiding and the default row height.

#include "model/View.h"

#include <cstdint>

namespace Spreadsheet {

class ViewFactory;

class DataView : public View {
public:
    // With a factory, the view makes its four worksheet panes; the first set,
    // the left-bottom one, is the active pane.
    explicit DataView(ViewFactory* factory = nullptr);

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<DataView>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : View::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : View::Cast(typeId); }

    void Accept(Visitors::View& visitor) override;
    void Accept(Visitors::View& visitor) const override;
    SharedPtr<View> Clone() const override;

    // Panes whose first visible column or row lies before the new count move
    // to it; then Changed. Nothing happens when the value is unchanged.
    void SetFrozenColumns(std::int32_t columns);
    void SetFrozenRows(std::int32_t rows);
    void SetDisplayGridlines(bool on);
    void SetDisplayHeadings(bool on);
    void SetRowHeight(double height);

    double RowHeight() const noexcept { return m_rowHeight; }
    std::int32_t FrozenColumns() const noexcept { return m_frozenColumns; }
    std::int32_t FrozenRows() const noexcept { return m_frozenRows; }
    bool DisplayGridlines() const noexcept { return m_gridLines; }
    bool DisplayHeadings() const noexcept { return m_headers; }

    bool hideSelection = false;
    bool zeros = true;

private:
    double m_rowHeight = 0.0;
    std::int32_t m_frozenColumns = 0;
    std::int32_t m_frozenRows = 0;
    bool m_gridLines = true;
    bool m_headers = true;
};

} // namespace Spreadsheet
