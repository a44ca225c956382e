#pragma once
// The common base of the plot, legend, title and axes: automatic or manual
// placement inside the chart.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/ShapeStyle.h"

#include <cstdint>

namespace Spreadsheet::Charts {

// Values and mode codes as the file gives them.
struct ManualLayout {
    double height = 0.0;
    std::uint8_t hMode = 0;
    double left = 0.0;
    std::uint8_t lMode = 0;
    std::int32_t unstored = 0;
    std::uint8_t tMode = 0;
    double top = 0.0;
    double width = 0.0;
    std::uint8_t wMode = 0;

    friend bool operator==(const ManualLayout&, const ManualLayout&) = default;
};

class LayoutItem : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    LayoutItem() : m_shapeStyle(MakeShared<Shapes::Style::Style>()) {}

    static constexpr std::int32_t LayoutAutomatic = 0;
    static constexpr std::int32_t LayoutManual = 5;

    std::int32_t LayoutMode() const noexcept { return m_layoutMode; }
    // The stored value as a file gives it, without notice.
    void SetLayoutMode(std::int32_t mode) noexcept { m_layoutMode = mode; }
    const ManualLayout& Layout() const noexcept { return m_layout; }
    // Copies the record and switches to manual placement.
    void SetManualLayout(const ManualLayout& layout)
    {
        m_layout = layout;
        m_layoutMode = LayoutManual;
    }

    bool overlay = false;
    // Geometry 12, the default.
    Shapes::Style::Style& ShapeStyle() const noexcept { return *m_shapeStyle; }

private:
    std::int32_t m_layoutMode = LayoutAutomatic;
    ManualLayout m_layout;
    SharedPtr<Shapes::Style::Style> m_shapeStyle;
};

} // namespace Spreadsheet::Charts
