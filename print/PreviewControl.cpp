/*
 * Shows one page of a print job and keeps it in step with the model that names its source and
 * options. Refresh rebuilds the job from that model and settles the page number, LayoutPage turns
 * the page's paper size into a zoom and a rectangle, and Paint draws a cached picture of the page
 * into that rectangle. SetupSource watches the sheets and book behind the source, so their events
 * come back through OnEventFired and start the same path again. The vertical coordinate falls
 * towards the bottom of the page, so the tops and bottoms of rectangles are mostly negative
 * numbers.
 */
#include "print/PreviewControl.h"

#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "foundation/Invalid.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "model/ModelEventTypes.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/ShapeStyle.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaEvents.h"
#include "platform/Canvas.h"
#include "platform/Picture.h"
#include "platform/Surfaces.h"

#include <algorithm>
#include <cmath>

namespace PrintLib {

namespace preview_detail {

constexpr std::size_t kNone = ::Utils::Invalid<std::size_t>;

// The sheets whose page setup the source depends on, and its book.
class CSourceSheets : public Spreadsheet::Visitors::Print::Source {
public:
    void Visit(const Spreadsheet::Print::Source::Sheets& source) override
    {
        // Null entries are skipped, so users of the collected list can dereference its pointers
        // without a test. The book stays null for this kind of source.
        for (Spreadsheet::Sheet* sheet : source.sheets)
            if (sheet)
                sheets.push_back(sheet);
    }
    void Visit(const Spreadsheet::Print::Source::Sheet& source) override
    {
        if (source.sheet) {
            sheets.push_back(source.sheet);
            book = source.sheet->GetBook();
        }
    }
    void Visit(const Spreadsheet::Print::Source::Book& source) override
    {
        book = source.book;
        // Every sheet of the book prints: its page setup matters too.
        if (book)
            for (std::uint32_t i = 0; i < book->GetSheets().Count(); ++i)
                if (Spreadsheet::Sheet* sheet = book->GetSheets().Item(i))
                    sheets.push_back(sheet);
    }
    std::vector<Spreadsheet::Sheet*> sheets;
    Spreadsheet::Book* book = nullptr;
};

} // namespace preview_detail

namespace pv = preview_detail;

// Both page numbers start at none, so the first Refresh that finds pages moves to page 0 and
// announces it as a page change.
CPreviewControl::CPreviewControl(Spreadsheet::Vba::Controls::PrintPreview* model, CstSharedPtr<CPrinter> job)
    : CControlVba(model), m_preview(model), m_job(job ? std::move(job) : CstSharedPtr<CPrinter>(new CPrinter)),
      m_page(pv::kNone), m_imagePage(pv::kNone)
{
}

CPreviewControl::~CPreviewControl() { Unwatch(); }

// The event goes out through this control's own sender, the one the print bar subscribes to, and
// carries the control's pointer.
void CPreviewControl::Fire(EventService::EventId id)
{
    Events::CPreviewControl event(id, this);
    Sender().FireEvent(event);
}

void CPreviewControl::OnAttach()
{
    CControlVba::OnAttach();
    // Either bar may be null. Each existing bar becomes a child and is subscribed to, because its
    // value changes reach OnEventFired only as events.
    if (m_preview)
        for (Spreadsheet::Vba::Controls::Scrollbar* bar : {m_preview->HorizontalBar(), m_preview->VerticalBar()})
            if (bar) {
                CreateChild(bar);
                Subscribe(&bar->Sender());
            }
    Refresh();
    SetupSource();
}

void CPreviewControl::OnSizeChanged()
{
    CControlVba::OnSizeChanged();
    LayoutPage();
}

// The cached image needs no reset here, because Paint compares m_imagePage with the page shown.
void CPreviewControl::SetPage(std::size_t page)
{
    if ((page != pv::kNone && page >= m_pageCount) || page == m_page)
        return;
    m_page = page;
    Invalidate();
    Fire(Events::PreviewPageChanged);
}

void CPreviewControl::SetShowMargins(bool show)
{
    if (show == m_showMargins)
        return;
    m_showMargins = show;
    // The margins are drawn into the cached image itself, so it must be dropped for the next paint
    // to render them.
    m_image.reset();
    Invalidate();
    Fire(Events::PreviewMarginsToggled);
}

// Only the layout is redone: the image is rendered at full size and scaled when painted, so it
// serves both zoom states.
void CPreviewControl::SetZoomToWindow(bool zoom)
{
    if (zoom == m_zoomToWindow)
        return;
    m_zoomToWindow = zoom;
    LayoutPage();
    Fire(Events::PreviewZoomToggled);
}

void CPreviewControl::Refresh()
{
    // With the count at 0 while the job is rebuilt, SetPage refuses page numbers that belong to
    // the old job.
    m_pageCount = 0;
    // The same page number may have new content after the rebuild, which the number test in Paint
    // can't tell.
    m_image.reset();
    m_job->Clear();
    m_job->SetOptions(m_preview ? m_preview->Options() : nullptr);
    if (m_preview && m_preview->Source())
        Utils::AddSource(*m_job, m_preview->Source());
    m_pageCount = m_job->PageCount();
    if (m_pageCount > 0) {
        // Keeps the page shown if it still exists and otherwise takes the nearest one. With page
        // index 7 and a job that now has 5 pages, index 4 is shown.
        std::size_t page = m_page;
        if (page == pv::kNone)
            page = 0;
        else if (page >= m_pageCount)
            page = m_pageCount - 1;
        if (page != m_page) {
            m_page = page;
            Fire(Events::PreviewPageChanged);
        }
    } else {
        SetPage(pv::kNone);
    }
    Fire(Events::PreviewPagesChanged);
    LayoutPage();
}

// Must run before m_sheets gets a new list, since that list is the only record here of which
// sheets were subscribed to. The pointers in it must still be valid.
void CPreviewControl::Unwatch()
{
    for (Spreadsheet::Sheet* sheet : m_sheets) {
        Unsubscribe(&sheet->Sender());
        Unsubscribe(&sheet->GetPageSetup());
    }
    m_sheets.clear();
}

void CPreviewControl::SetupSource()
{
    Unwatch();
    pv::CSourceSheets found;
    if (m_preview && m_preview->Source())
        static_cast<const Spreadsheet::Print::Source::Item&>(*m_preview->Source()).Accept(found);
    for (Spreadsheet::Sheet* sheet : found.sheets) {
        Subscribe(&sheet->Sender());
        Subscribe(&sheet->GetPageSetup());
    }
    m_sheets = found.sheets;
    // The book's subscriptions are touched only when the book changes. A source that is a list of
    // sheets has no book here, so moving to one ends them.
    if (found.book != m_book) {
        if (m_book) {
            Unsubscribe(m_book->BookSender());
            Unsubscribe(m_book->SheetsSender());
        }
        m_book = found.book;
        if (m_book) {
            Subscribe(m_book->BookSender());
            Subscribe(m_book->SheetsSender());
        }
    }
}

void CPreviewControl::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    namespace Model = Spreadsheet::EventTypes;
    namespace Vba = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    // A page setup change leaves the set of sheets as it was, so the job alone is rebuilt. The
    // next group can change which sheets belong to the source, so the subscriptions are renewed
    // too.
    if (id == Model::Sheet_PageSettingsChanged || id == Spreadsheet::EventTypes::PageSetup_Changed) {
        Refresh();
    } else if (id == Vba::PrintPreview_SourceChanged || id == Vba::PrintPreview_OptionsChanged ||
               id == Model::Sheets_SheetAdded || id == Model::Sheets_SheetRemoved || id == Model::Sheets_OrderChanged ||
               id == Model::Sheet_VisibilityChanged) {
        Refresh();
        SetupSource();
    } else if (id == Vba::Control_SizeChanged || id == Vba::Control_PositionChanged) {
        // The control or one of its bars moved.
        LayoutPage();
    } else if (id == Vba::Scrollbar_ValueChanged && m_preview) {
        // The bars place the page: value v puts its left edge at 40 - v and
        // its top edge at v - 40.
        const auto* h = m_preview->HorizontalBar();
        const auto* v = m_preview->VerticalBar();
        // A disabled bar has no say, because LayoutPage has then centred the page on that axis.
        // The size is saved first so that the page moves without stretching: a value of 100 gives
        // a left edge of -60.
        if (h && h->Enabled()) {
            const int width = m_pageRect.right - m_pageRect.left;
            m_pageRect.left = kGap - static_cast<int>(h->ScrollValue());
            m_pageRect.right = m_pageRect.left + width;
        }
        if (v && v->Enabled()) {
            const int height = m_pageRect.top - m_pageRect.bottom;
            m_pageRect.top = static_cast<int>(v->ScrollValue()) - kGap;
            m_pageRect.bottom = m_pageRect.top - height;
        }
        Invalidate();
    }
}

void CPreviewControl::LayoutPage()
{
    m_zoom = 1.0;
    m_pageRect = {};
    if (!m_preview)
        return;
    auto* hbar = m_preview->HorizontalBar();
    auto* vbar = m_preview->VerticalBar();
    const int width = GetWidth();
    const int height = GetHeight();
    // The bars' strips are left free even while the bars are hidden, so showing one doesn't change
    // the room for the page. A missing bar gives its strip to the page.
    const int right = vbar ? vbar->Left() : width;
    const int bottom = hbar ? hbar->Top() : -height;
    const int viewWidth = std::max(0, right - 2 * kGap);
    const int viewHeight = std::max(0, -bottom - 2 * kGap);
    auto hide = [](Spreadsheet::Vba::Controls::Scrollbar* bar) {
        if (bar) {
            bar->SetVisible(false);
            bar->SetEnabled(false);
        }
    };
    if (m_page == pv::kNone || m_page >= m_pageCount) {
        hide(hbar);
        hide(vbar);
        Invalidate();
        return;
    }
    const CSize paper = m_job->PaperSize(m_page);
    if (paper.cx <= 0 || paper.cy <= 0)
        return;
    const double rw = static_cast<double>(viewWidth) / paper.cx;
    const double rh = static_cast<double>(viewHeight) / paper.cy;
    auto show = [](Spreadsheet::Vba::Controls::Scrollbar* bar, int maximum, int view) {
        if (!bar)
            return;
        bar->SetEnabled(true);
        bar->SetMin(0);
        bar->SetMax(static_cast<std::uint32_t>(maximum));
        bar->SetLargeChange(view);
        bar->SetSmallChange(view / 20);
        bar->SetVisible(true);
    };
    if (m_zoomToWindow) {
        // The page is shrunk to fit but never enlarged. A view of 1000 by 700 and paper of 2000 by
        // 2800 give ratios of 0.5 and 0.25, so the zoom is 0.25 and the page measures 500 by 700.
        m_zoom = (rw < 1 || rh < 1) ? std::min(rw, rh) : 1.0;
        hide(hbar);
        hide(vbar);
    } else {
        // Each axis is judged alone, so a page that is only too tall gets the vertical bar and
        // stays centred across.
        if (rw < 1)
            show(hbar, paper.cx, viewWidth);
        else
            hide(hbar);
        if (rh < 1)
            show(vbar, paper.cy, viewHeight);
        else
            hide(vbar);
    }
    const int pw = static_cast<int>(m_zoom * paper.cx);
    const int ph = static_cast<int>(m_zoom * paper.cy);
    if (m_zoomToWindow || rw >= 1) {
        // Centres the page in the room between the gaps. In a view 1000 wide, a page of 500 starts
        // at 40 + 250 = 290.
        m_pageRect.left = kGap + (viewWidth - pw) / 2;
        m_pageRect.right = m_pageRect.left + pw;
    } else {
        m_pageRect.left = kGap;
        m_pageRect.right = paper.cx + kGap;
    }
    if (m_zoomToWindow || rh >= 1) {
        m_pageRect.top = -kGap - (viewHeight - ph) / 2;
        m_pageRect.bottom = m_pageRect.top - ph;
    } else {
        m_pageRect.top = -kGap;
        m_pageRect.bottom = -paper.cy - kGap;
    }
    Invalidate();
}

// Renders the whole page at full size whatever m_zoom is, and returns null when the job gives no
// usable paper size.
std::unique_ptr<Platform::ImageSurface> CPreviewControl::RenderPage(std::size_t page)
{
    const CSize paper = m_job->PaperSize(page);
    if (paper.cx <= 0 || paper.cy <= 0)
        return {};
    auto image = std::make_unique<Platform::ImageSurface>(::Utils::HiEnglishToPixelsX(paper.cx),
                                                          ::Utils::HiEnglishToPixelsY(paper.cy));
    std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(*image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    const CRect whole{0, 0, paper.cx, -paper.cy};
    if (m_showMargins) {
        const Spreadsheet::Print::Margins m = m_job->PageMargins(page);
        DrawingLib::FillDiagonalPattern(dc, whole);
        // Heights count down from 0, so the lower edge is the bottom margin minus the paper
        // height: a margin of 100 on paper 2800 high gives -2700. The white fill leaves the
        // pattern visible only in the margins.
        const CRect inside{m.left, -m.top, paper.cx - m.right, m.bottom - paper.cy};
        dc.FillRect(inside, 0xFFFFFF);
        dc.FrameRect(inside, Spreadsheet::Defaults::LineWidth(1), kFrameColour);
    } else {
        dc.FillRect(whole, 0xFFFFFF);
    }
    // Keeps text from painting a box of background colour over what is already on the page.
    dc.SetBkMode(Platform::kTransparentBackground);
    m_job->DrawPage(dc, page);
    return image;
}

void CPreviewControl::Paint(DrawingLib::IDeviceContext& dc)
{
    int right = GetWidth();
    int bottom = -GetHeight();
    if (m_preview) {
        if (auto* v = m_preview->VerticalBar(); v && v->Visible())
            right = v->Left();
        if (auto* h = m_preview->HorizontalBar(); h && h->Visible())
            bottom = h->Top();
    }
    dc.FillRect({0, 0, right, bottom}, GetBackColor());
    // An empty rectangle means that LayoutPage found nothing to place, so the background alone is
    // painted.
    const bool empty = m_pageRect.left == m_pageRect.right || m_pageRect.top == m_pageRect.bottom;
    if (m_page == pv::kNone || empty)
        return;
    // Renders only when the page differs from the cached one or no picture exists. A page that
    // failed to render is tried again at the next repaint.
    if (!m_image || m_imagePage != m_page) {
        std::unique_ptr<Platform::ImageSurface> page = RenderPage(m_page);
        m_image = page ? Platform::Picture::FromImage(*page) : nullptr;
        m_imagePage = m_page;
    }
    auto* device = dynamic_cast<DrawingLib::CDeviceContext*>(&dc);
    if (m_image && device && device->GetDC()) {
        // The page rectangle is relative to this control, so the context's origin is added before
        // the conversion to device coordinates.
        const CPoint o = dc.GetOrigin();
        const CRect r = device->ConvertRectExact(
            {m_pageRect.left + o.x, m_pageRect.top + o.y, m_pageRect.right + o.x, m_pageRect.bottom + o.y});
        device->GetDC()->DrawPicture(m_image, {double(r.left), double(r.top), double(r.right - r.left),
                                               double(r.bottom - r.top)});
    }
    dc.FrameRect(m_pageRect, Spreadsheet::Defaults::LineWidth(1), kFrameColour);
}

void CPreviewControl::OnMouseWheel(unsigned /*flags*/, int delta, CPoint /*point*/)
{
    Spreadsheet::Vba::Controls::Scrollbar* bar = m_preview ? m_preview->VerticalBar() : nullptr;
    if (!bar || !bar->Enabled())
        return;
    // The division drops anything short of a full 120. With a small change of 50, a delta of 120
    // gives a step of 150, which takes the value from 400 to 250, and a delta of -120 takes it to
    // 550.
    const long long step = static_cast<long long>(delta / 120) * bar->SmallChange() * 3;
    const long long value = bar->ScrollValue();
    long long next = (step > 0 && step >= value) ? 0 : value - step;
    // The upper bound is raised to at least the minimum, because std::clamp is undefined when its
    // bounds are reversed. The sums use signed 64-bit numbers so that scrolling below zero can't
    // wrap.
    next = std::clamp<long long>(next, bar->Min(), std::max<long long>(bar->Min(), bar->Max()));
    if (next != value)
        bar->SetScrollValue(static_cast<std::uint32_t>(next));
}

} // namespace PrintLib
