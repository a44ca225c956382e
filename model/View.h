#pragma once
// The presentation of one sheet in one window: zoom, split and four panes.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/ViewVisitor.h"

#include <cstdint>

namespace Spreadsheet {

class Sheet;
class Window;

class View : public Object, public EventService::CReceiver, public EventService::CSender {
public:
    enum PanePosition : unsigned { LeftTop = 0, LeftBottom = 1, RightTop = 2, RightBottom = 3, PaneCount = 4 };

    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View() override;

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<View>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    virtual void Accept(Visitors::View& visitor);
    virtual void Accept(Visitors::View& visitor) const;
    virtual SharedPtr<View> Clone() const = 0;
    // Fires View_Changed.
    virtual void Changed();
    // The new pane becomes active when it replaces the active one or none is.
    virtual void SetPane(PanePosition position, SharedPtr<Object> pane);

    Window* GetWindow() const noexcept { return m_window; }
    void SetWindow(Window* window) noexcept { m_window = window; }
    Sheet* GetSheet() const noexcept { return m_sheet; }
    void SetSheet(Sheet* sheet) noexcept { m_sheet = sheet; }

    double Zoom() const noexcept { return m_zoom; }
    // Fires View_ZoomChanged when the value changes.
    void SetZoom(double zoom);
    std::int32_t SplitX() const noexcept { return m_splitX; }
    std::int32_t SplitY() const noexcept { return m_splitY; }
    void SetSplitX(std::int32_t x) noexcept { m_splitX = x; }
    void SetSplitY(std::int32_t y) noexcept { m_splitY = y; }

    const SharedPtr<Object>& Pane(PanePosition position) const { return m_panes[position]; }
    // Null when the active pane is none of the four.
    SharedPtr<Object> ActivePane() const;

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    View() = default;
    // Zoom and splits, for Clone.
    void CopyViewFields(const View& source);

private:
    Window* m_window = nullptr; // not counted: the window owns its views
    Sheet* m_sheet = nullptr;
    double m_zoom = 1.0;
    std::int32_t m_splitX = -1;
    std::int32_t m_splitY = -1;
    SharedPtr<Object> m_panes[PaneCount];
    Object* m_activePane = nullptr;
    // The pane a sheet view control showed last; only its selection counts.
    const Object* m_attachedPane = nullptr;
};

} // namespace Spreadsheet
