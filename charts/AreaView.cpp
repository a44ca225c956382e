/*
 * Builds, places and paints a chart area's background, title, plot and legend. Texts are first
 * laid out on a measuring context, LayoutArea then turns their extents into rectangles, and Paint
 * draws from the texts and rectangles kept. Attaching, resizing, zooming and model events rerun
 * some or all of the first two steps. Where both texts are rebuilt, the legend entries go before
 * the title, since a title without text of its own borrows the layout of a lone series' name. With
 * y growing upward, the client box runs from 0 down to a negative bottom.
 */
#include "charts/AreaView.h"

#include "charts/AreaLayout.h"
#include "charts/Axis.h"
#include "charts/ChartData.h"
#include "charts/Plot.h"
#include "charts/SeriesLook.h"

#include "controls/MakeFill.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "model/ChartArea.h"
#include "model/ChartEvents.h"
#include "model/ChartGroup.h"
#include "model/ChartSeries.h"
#include "model/RichText.h"
#include "model/ShapeStyle.h"

#include <algorithm>
#include <string>

namespace ChartUI {

namespace C = Spreadsheet::Charts;
namespace RT = Spreadsheet::RichText;

namespace {

// A legend lists no more slices than this, whatever a file's series holds.
constexpr unsigned kLegendSliceLimit = 4096;

// Counts inverted rectangles as empty too. Shrunk can produce them: a width of 60 shrunk by 40 on
// each side runs from 40 to 20.
bool IsEmpty(const CRect& r) { return r.right <= r.left || r.top <= r.bottom; }

CRect Shrunk(const CRect& r, int by) { return {r.left + by, r.top - by, r.right - by, r.bottom + by}; }

// Text properties as the defaults of a drawing state: the text's own style,
// then the run styles of its top-level items.
void ApplyDefaults(TextDrawingUtils::CTextFormat& format, const RT::Text& props)
{
    format.ApplyStyle(props.GetStyle(), nullptr);
    for (const Spreadsheet::SharedPtr<RT::Block>& block : props)
        if (block)
            for (const Spreadsheet::SharedPtr<RT::Item>& item : *block)
                if (item)
                    format.ApplyStyle(item->GetStyle(), nullptr);
    // Comes after the styles so that it works on the font they leave behind.
    BoundTextHeight(format.font);
}

// A one-run text for a series without a name of its own.
Spreadsheet::SharedPtr<RT::Text> PlainRichText(const std::u16string& text)
{
    auto rich = Spreadsheet::MakeShared<RT::Text>();
    auto block = Spreadsheet::MakeShared<RT::Block>();
    block->Insert(Spreadsheet::MakeShared<RT::Div>(text));
    rich->Insert(block);
    return rich;
}

bool IsHorizontalBarPlot(const CPlot* plot)
{
    if (!plot)
        return false;
    // The first category axis that is not deleted decides for the whole plot; with none, the
    // answer is false.
    for (CAxis2D* view : plot->CategoryAxisViews())
        if (view->GetAxis() && !view->GetAxis()->deleted)
            return AxisSide(view->GetAxis()) == 3 || AxisSide(view->GetAxis()) == 4;
    return false;
}

} // namespace

CAreaImpl::CAreaImpl(C::Area* area) : Base(area), m_area(area)
{
    // Only the title and the plot are subscribed to here. The series follow in WatchSeries, which
    // runs with each build of the legend entries.
    if (m_area) {
        Subscribe(&m_area->GetTitle());
        Subscribe(&m_area->GetPlot());
    }
}

CAreaImpl::~CAreaImpl() = default;

// A chart's size comes from a file: held to a thousand inches, so that no
// sum of its lengths overflows.
CRect CAreaImpl::ClientBox()
{
    constexpr int MaxLength = 1000000;
    // The height is negated because y grows upward: 8000 by 5000 gives {0, 0, 8000, -5000}. The
    // lower bound of 0 keeps a negative size from turning the box over.
    return {0, 0, std::clamp(GetWidth(), 0, MaxLength), -std::clamp(GetHeight(), 0, MaxLength)};
}

void CAreaImpl::OnAttach()
{
    Base::OnAttach();
    // The check on m_plot keeps a second attach from adding another plot.
    if (m_area && !m_plot) {
        auto* plot = new CPlot(&m_area->GetPlot());
        AddChild(plot);
        m_plot = plot;
        m_plot->Subscribe(&m_area->GetPlot());
        m_plot->OnAttach();
    }
    // The order matters: BuildTitle may take m_seriesTitle, which BuildLegendEntries sets, and
    // LayoutArea needs the extents of both.
    BuildLegendEntries();
    BuildTitle();
    LayoutArea();
}

void CAreaImpl::OnSizeChanged()
{
    Base::OnSizeChanged();
    // The texts are laid out in a format made from the client box, so a new size means laying them
    // out again before placing them.
    BuildLegendEntries();
    BuildTitle();
    LayoutArea();
}

void CAreaImpl::OnZoomChanged()
{
    // The zoom is part of the format at the time of layout, so texts laid out earlier still have
    // the old one.
    BuildLegendEntries();
    BuildTitle();
    LayoutArea();
}

void CAreaImpl::OnEventFired(const EventService::CEvent& event)
{
    Base::OnEventFired(event);
    namespace Types = Spreadsheet::EventTypes;
    const auto id = event.GetId();
    if (id == VirtualControls::Events::Control::AttachedId) {
        LayoutArea();
    } else if (id == Types::ChartArea_Changed) {
        if (m_plot)
            m_plot->Refresh();
        LayoutArea();
        this->Invalidate();
    } else if (id == Types::Series_SerieAdded || id == Types::Chart_SerieChanged || id == Types::Serie_NameChanged) {
        // The rebuild also runs WatchSeries, so a series just added is subscribed to as well.
        BuildLegendEntries();
        LayoutArea();
        this->Invalidate();
    } else if (id == Types::Title_TextChanged) {
        BuildTitle();
        LayoutArea();
    }
}

void CAreaImpl::WatchSeries()
{
    if (!m_area)
        return;
    for (const Spreadsheet::SharedPtr<C::Chart>& group : m_area->GetPlot()) {
        if (!group)
            continue;
        // Both the series list and each series in it are subscribed to, since either can be the
        // source of a change to the legend.
        Subscribe(&group->GetSeries());
        for (const Spreadsheet::SharedPtr<C::Serie>& serie : group->GetSeries())
            if (serie)
                Subscribe(serie.Get());
    }
}

void CAreaImpl::BuildLegendEntries()
{
    m_entries.clear();
    m_heldSeries.clear();
    if (!m_area)
        return;
    WatchSeries();
    std::vector<C::Serie*> series;
    for (const Spreadsheet::SharedPtr<C::Chart>& group : m_area->GetPlot())
        if (group)
            for (const Spreadsheet::SharedPtr<C::Serie>& serie : group->GetSeries())
                if (serie) {
                    series.push_back(serie.Get());
                    // The entries hold plain pointers to the series; these shared pointers keep
                    // the series alive for as long as the entries are in use.
                    m_heldSeries.push_back(serie);
                }
    // Sized before filling, because the reversed order writes from the last entry back.
    m_entries.resize(series.size());
    const bool reversed = IsHorizontalBarPlot(m_plot);
    const Spreadsheet::Book* book = m_area->GetBook();
    // A pie of one series lists its slices: one entry per point, named by
    // its category (or its number without categories).
    C::Serie* pie = series.size() == 1 && dynamic_cast<const C::Pie*>(series[0]->GetGroup()) ? series[0] : nullptr;
    // Stays 0 unless the chart has a single series in a pie group with values; 0 means one entry
    // per series.
    const unsigned slices = pie && pie->Values() ? std::min(pie->Values()->PointCount(), kLegendSliceLimit) : 0;
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        TextDrawingUtils::CTextFormat format(book, ClientBox());
        ApplyDefaults(format, m_area->GetLegend().TextProps());
        format.SetZoom(zoom);
        const auto layout = [&](const RT::Text& text) {
            CstSharedPtr<TextDrawingUtils::CRichTextLayout> laid(new TextDrawingUtils::CRichTextLayout);
            laid->Layout(dc, format, text);
            return laid;
        };
        for (std::size_t k = 0; k < series.size(); ++k) {
            // With three series on a horizontal bar plot, series 0 goes to entry 2 and series 2 to
            // entry 0.
            LegendEntry& entry = m_entries[reversed ? series.size() - 1 - k : k];
            entry.serie = series[k];
            // A series without a name still gets an entry, under its default name.
            entry.text = series[k]->Name().Count() != 0 ? layout(series[k]->Name())
                                                         : layout(*PlainRichText(GetDefaultSerieName(*series[k])));
            entry.rect = {};
        }
        // Taken before the slices replace the entries, so a pie's fallback title is the name of
        // its series and not that of its first slice. With several series it stays empty.
        m_seriesTitle = {};
        if (m_entries.size() == 1)
            m_seriesTitle = m_entries.front().text;
        if (slices == 0)
            return;
        const C::DataSet* categories = pie->Categories().Get();
        // Drops the single series entry made above; each slice gets an entry of its own, pointing
        // to the same series.
        m_entries.assign(slices, LegendEntry{});
        for (unsigned i = 0; i < slices; ++i) {
            LegendEntry& entry = m_entries[i];
            entry.serie = pie;
            entry.slice = static_cast<int>(i);
            // The categories can be fewer than the values. Slices beyond them are named by number,
            // counted from 1, so slice 0 reads as 1.
            const std::u16string name = categories && i < categories->PointCount()
                                            ? categories->Point(i).ToString()
                                            : _st_variant(static_cast<double>(i + 1)).ToString();
            entry.text = layout(*PlainRichText(name));
        }
    });
}

void CAreaImpl::BuildTitle()
{
    m_title = {};
    if (!m_area)
        return;
    const C::Title& title = m_area->GetTitle();
    // A title without text takes the lone series' name. With several series that is null, and the
    // chart has no title.
    if (title.Text().Count() == 0) {
        m_title = m_seriesTitle;
        return;
    }
    const Spreadsheet::Book* book = m_area->GetBook();
    const CRect box = ClientBox();
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        TextDrawingUtils::CTextFormat format(book, box);
        // Styles go from the general to the particular: the chart style's title font, the area's
        // text properties, then the title's own.
        format.ApplyStyle(m_area->ChartStyle().TitleText().Font(), nullptr);
        BoundTextHeight(format.font);
        ApplyDefaults(format, m_area->TextProps());
        ApplyDefaults(format, title.TextProps());
        format.SetZoom(zoom);
        m_title = CstSharedPtr<TextDrawingUtils::CRichTextLayout>(new TextDrawingUtils::CRichTextLayout);
        CRect placed;
        if (title.LayoutMode() == C::LayoutItem::LayoutManual) {
            placed = ManualRect(title.Layout(), box);
            // A title placed by its corner alone keeps the size of its text.
            if (title.Layout().width == 0.0 || title.Layout().height == 0.0) {
                // A first layout in the whole client box finds the size of the text. With a corner
                // at (100, -50), no width or height given and a text of 600 by 120, placed becomes
                // {100, -50, 700, -170}.
                m_title->Layout(dc, format, title.Text());
                const CSize extent = m_title->GetExtent();
                if (title.Layout().width == 0.0)
                    placed.right = placed.left + static_cast<int>(extent.cx);
                if (title.Layout().height == 0.0)
                    placed.bottom = placed.top - static_cast<int>(extent.cy);
            }
        } else {
            m_title->Layout(dc, format, title.Text());
            const CSize extent = m_title->GetExtent();
            placed = {0, 0, static_cast<int>(extent.cx), -static_cast<int>(extent.cy)};
        }
        // The final layout runs in a rectangle of the placed size moved to the origin, because
        // Paint supplies the corner when it draws. In the example above it is {0, 0, 600, -120}.
        format.rect = {0, 0, placed.right - placed.left, placed.bottom - placed.top};
        m_title->Layout(dc, format, title.Text());
    });
}

CRect CAreaImpl::TitleSize()
{
    const C::Title& title = m_area->GetTitle();
    const std::int32_t layout = title.LayoutMode();
    // A missing title or a layout outside 1 to 5 gives an empty rectangle, and LayoutArea then
    // reserves no room for it.
    if (!m_title || layout < 1 || layout > 5)
        return {};
    const CSize extent = m_title->GetExtent();
    const int w = static_cast<int>(extent.cx);
    const int h = static_cast<int>(extent.cy);
    if (layout != C::LayoutItem::LayoutManual)
        return {0, 0, w, -h};
    CRect manual = ManualRect(title.Layout(), ClientBox());
    if (title.Layout().height == 0.0)
        manual.bottom = manual.top - h;
    // A width fraction of 0 leaves right equal to left, so adding the text's width gives the full
    // extent.
    if (title.Layout().width == 0.0)
        manual.right += w;
    return manual;
}

void CAreaImpl::LayoutArea()
{
    // Without an area or a positive size nothing is computed, and the earlier rectangles stay as
    // they are.
    if (!m_area || GetWidth() <= 0 || GetHeight() <= 0)
        return;
    const CRect client = ClientBox();
    // The title takes its room first, the legend next, and the plot gets what is left.
    CRect available = Shrunk(client, ChartGap);
    const std::int32_t titleLayout = m_area->GetTitle().LayoutMode();
    const CRect titleSize = TitleSize();
    m_titleRect = IsEmpty(titleSize) ? CRect{} : PlaceItem(available, titleSize, titleLayout);

    const C::Legend& legend = m_area->GetLegend();
    std::vector<CSize> texts;
    for (const LegendEntry& entry : m_entries)
        texts.push_back(entry.text ? entry.text->GetExtent() : CSize{});
    const CRect manual = ManualRect(legend.Layout(), client);
    const LegendLayout placed = LayoutLegend(texts, legend.LayoutMode(), client, manual, zoom);
    // Kept for PaintLegend, so that the keys are drawn at the width the entries were measured
    // with.
    m_keyWidth = placed.keyWidth;
    // A legend the chart does not place is not shown.
    const bool shown = legend.LayoutMode() >= 1 && legend.LayoutMode() <= 5 && !m_entries.empty();
    m_legendRect = shown ? PlaceItem(available, placed.size, legend.LayoutMode()) : CRect{};
    // LayoutLegend returns one rectangle per text and the texts were gathered in entry order, so
    // the same index fits both, even for a legend that is not shown.
    for (std::size_t k = 0; k < m_entries.size(); ++k)
        m_entries[k].rect = placed.entries[k];

    available = Shrunk(available, ChartGap);
    if (m_plot) {
        const C::Plot& plot = m_area->GetPlot();
        // A manual plot rectangle is a fraction of the whole client box and ignores the room taken
        // by title and legend.
        if (plot.LayoutMode() == C::LayoutItem::LayoutManual)
            available = ManualRect(plot.Layout(), client);
        m_plot->SetRect(available);
    }
}

void CAreaImpl::PaintBackground(DrawingLib::IDeviceContext& dc)
{
    const Spreadsheet::Book* book = m_area->GetBook();
    const Spreadsheet::Shapes::Style::Style& own = m_area->GetStyle();
    const Spreadsheet::Shapes::Style::Style& element = m_area->ChartStyle().ChartArea().ShapeStyle();
    // The area's own fill wins over the chart style's. For the line below, one flagged NotGiven
    // counts as absent and also falls back to the style.
    const Spreadsheet::Shapes::Style::Fill* fill = own.GetFill() ? own.GetFill() : element.GetFill();
    const Spreadsheet::Shapes::Style::Line* line = own.GetLine();
    if (!line || (line->GetFlags() & Spreadsheet::Shapes::Style::Line::NotGiven))
        line = element.GetLine();
    FillPtr brush = fill ? VirtualControls::MakeFill(book, fill) : FillPtr();
    OutlinePtr outline = MakeBoxLine(book, line);
    if (!brush && !outline)
        return;
    ShapePtr shape = m_area->roundedCorners ? ShapePtr(new DrawingLib::GraphicShape::CRoundRect(60))
                                            : ShapePtr(new DrawingLib::GraphicShape::CRectShape);
    if (brush)
        shape->SetFill(brush);
    if (outline)
        shape->SetOutline(outline);
    dc.DrawShape(shape, ClientBox());
}

void CAreaImpl::PaintLegend(DrawingLib::IDeviceContext& dc)
{
    DrawBox(dc, m_area->GetBook(), m_legendRect, &m_area->GetLegend().ShapeStyle(), false);
    const int keyHeight = zoom != 1.0 ? static_cast<int>(100 * zoom) : 100;
    for (unsigned k = 0; k < m_entries.size(); ++k) {
        const LegendEntry& entry = m_entries[k];
        // Entry rectangles are relative to the legend's corner, so they are shifted by it here.
        const CRect e{entry.rect.left + m_legendRect.left, entry.rect.top + m_legendRect.top,
                      entry.rect.right + m_legendRect.left, entry.rect.bottom + m_legendRect.top};
        // Centres the key in the entry's height. With y growing upward the margin is subtracted:
        // an entry from -100 to -300 with a key height of 100 puts the key from -150 to -250.
        const int keyTop = e.top - ((e.top - e.bottom) - keyHeight) / 2;
        DrawLegendKey(dc, m_entries, k, CRect{e.left, keyTop, e.left + m_keyWidth, keyTop - keyHeight}, zoom);
        if (entry.text) {
            const int textHeight = static_cast<int>(entry.text->GetExtent().cy);
            // The text starts one gap after the key, which is the room LayoutLegend counted into
            // the entry's width.
            entry.text->Draw(CPoint{e.left + m_keyWidth + ChartGap, e.top - ((e.top - e.bottom) - textHeight) / 2},
                             nullptr, dc);
        }
    }
}

void CAreaImpl::Paint(DrawingLib::IDeviceContext& dc)
{
    if (!m_area)
        return;
    // What is painted later covers what came before: background, plot, title, then legend.
    PaintBackground(dc);
    const Spreadsheet::Book* book = m_area->GetBook();
    if (m_plot) {
        const CRect& plotRect = m_plot->plotRect;
        // The plot can be left without room once title and legend are placed; then neither its box
        // nor its contents are drawn.
        if (!IsEmpty(plotRect)) {
            DrawBox(dc, book, plotRect, &m_area->GetPlot().ShapeStyle(), false);
            m_plot->Paint(dc);
        }
    } else {
        DrawingLib::FillDiagonalPattern(dc, ClientBox());
    }
    if (!IsEmpty(m_titleRect)) {
        DrawBox(dc, book, m_titleRect, &m_area->GetTitle().ShapeStyle(), false);
        if (m_title)
            m_title->Draw(CPoint{m_titleRect.left, m_titleRect.top}, nullptr, dc);
    }
    if (!IsEmpty(m_legendRect))
        PaintLegend(dc);
}

} // namespace ChartUI
