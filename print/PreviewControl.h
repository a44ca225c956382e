#pragma once
// The print preview: one page of a print job at a time, zoomed to the
// window or at its actual size with scroll bars, with or without its
// margins shown. It is the view of a print-preview control model, which
// holds the source, the print options and the two scroll-bar models.

#include "controls/ControlVba.h"
#include "foundation/Event.h"
#include "foundation/EventType.h"
#include "print/Printer.h"

#include <memory>
#include <vector>

namespace Platform {
class ImageSurface;
class Picture;
} // namespace Platform
namespace Spreadsheet {
class Book;
class Sheet;
namespace Vba::Controls {
class PrintPreview;
}
} // namespace Spreadsheet

namespace PrintLib {

class CPreviewControl;

namespace Events {

inline const EventService::EventType PreviewPageChanged;
inline const EventService::EventType PreviewPagesChanged;
inline const EventService::EventType PreviewMarginsToggled;
inline const EventService::EventType PreviewZoomToggled;

class CPreviewControl : public EventService::CEvent {
public:
    CPreviewControl(EventService::EventId id, PrintLib::CPreviewControl* control) : m_id(id), m_control(control) {}
    EventService::EventId GetId() const override { return m_id; }
    PrintLib::CPreviewControl* Control() const { return m_control; }

private:
    EventService::EventId m_id;
    PrintLib::CPreviewControl* m_control;
};

} // namespace Events

class CPreviewControl : public VirtualControls::CControlVba {
public:
    // Units between the view's edge and the page.
    static constexpr int kGap = 40;
    static constexpr std::uint32_t kFrameColour = 0xA5A3A1;

    // A job over the print server's printers when none is given.
    explicit CPreviewControl(Spreadsheet::Vba::Controls::PrintPreview* model, CstSharedPtr<CPrinter> job = {});
    ~CPreviewControl() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CPreviewControl>(); }
    const void* Cast(unsigned typeId) const override
    {
        return typeId == TypeId() ? this : CControlVba::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : CControlVba::Cast(typeId); }

    void OnEventFired(const EventService::CEvent& event) override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    bool AcceptsMouseWheel() override { return true; }
    void OnMouseWheel(unsigned flags, int delta, CPoint point) override;
    void OnAttach() override;
    void OnSizeChanged() override;

    // Ignored past the page count or for the page shown; Utils::Invalid
    // shows none.
    void SetPage(std::size_t page);
    // Builds the job again from the model and lays the page out.
    void Refresh();
    // Watches the sheets and the book of the model's source.
    void SetupSource();
    void LayoutPage();

    std::size_t PageCount() const { return m_pageCount; }
    std::size_t CurrentPage() const { return m_page; }
    bool ShowMargins() const { return m_showMargins; }
    void SetShowMargins(bool show);
    bool ZoomToWindow() const { return m_zoomToWindow; }
    void SetZoomToWindow(bool zoom);
    const CRect& PageRect() const { return m_pageRect; }
    double Zoom() const { return m_zoom; }
    CPrinter& Job() const { return *m_job; }
    const CstSharedPtr<CPrinter>& SharedJob() const { return m_job; }
    Spreadsheet::Vba::Controls::PrintPreview* PreviewModel() const { return m_preview; }

    // The page at 100 percent of the screen's resolution, paper white (or
    // the margins shown), as the preview shows it.
    std::unique_ptr<Platform::ImageSurface> RenderPage(std::size_t page);
    void Fire(EventService::EventId id);

private:
    void Unwatch();

    Spreadsheet::Vba::Controls::PrintPreview* m_preview;
    CstSharedPtr<CPrinter> m_job;
    std::size_t m_pageCount = 0;
    std::size_t m_page;
    CRect m_pageRect;
    bool m_showMargins = false;
    double m_zoom = 1.0;
    bool m_zoomToWindow = true;
    std::vector<Spreadsheet::Sheet*> m_sheets;
    Spreadsheet::Book* m_book = nullptr;
    // The shown page drawn once; painted scaled at every repaint.
    std::shared_ptr<const Platform::Picture> m_image;
    std::size_t m_imagePage;
};

} // namespace PrintLib
