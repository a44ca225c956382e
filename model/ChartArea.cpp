/*
 * Builds a chart with its default look and keeps it in step with its book. The constructor styles
 * the area, body text and title text, makes a default plot, and subscribes to the title, the plot
 * and, when one is given, the book. Book events then arrive in OnEventFired, which runs Rebuild:
 * the plot first, then the chart's listeners.
 */
#include "model/ChartArea.h"

#include "foundation/ObjectEvent.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/ChartEvents.h"

namespace Spreadsheet::Charts {

namespace Style {
Element::Element() : m_font(MakeShared<RichText::Style>()), m_shapeStyle(MakeShared<Shapes::Style::Style>()) {}
} // namespace Style

namespace {

void SetFont(Style::Element& element, std::int32_t size, bool bold)
{
    RichText::Style& font = element.Font();
    font.SetFontName(u"Calibri");
    font.SetFontSize(size);
    font.fontBold = bold;
    // Set for false too, so the mask covers the body text's plain weight as well as the title's
    // bold.
    font.mask |= RichText::Style::MaskBold;
}

// Solid fill in theme colour 12, a line of width 11 in theme colour 14
// darkened to 15% and lifted by 85%.
void SetAreaLook(Style::Element& element)
{
    Shapes::Style::Style& style = element.ShapeStyle();
    style.SetFill(MakeShared<Shapes::Style::FillSolid>(Color(Color::ThemeColor, 12)));
    auto line = MakeShared<Shapes::Style::Line>();
    Color lineColor(Color::ThemeColor, 14);
    // Thousandths of a percent: a luminance of 0.2 becomes 0.2 * 0.15 + 0.85 = 0.88.
    lineColor.LumMod = 15000;
    lineColor.LumOff = 85000;
    line->SetColor(lineColor);
    line->width = 11;
    style.SetLine(line);
}

} // namespace

Area::Area(Book* book)
    : Shape(KindCode),
      m_book(book),
      m_style(MakeShared<Style::Style>()),
      m_legend(MakeShared<Legend>(this)),
      m_textProps(MakeShared<RichText::Text>()),
      m_title(MakeShared<Title>(this))
{
    SetAreaLook(m_style->ChartArea());
    SetFont(m_style->BodyText(), 9, false);
    SetFont(m_style->TitleText(), 18, true);
    SetPlot(MakeShared<Plot>());
    Subscribe(m_title.Get());
    if (m_book)
        Subscribe(static_cast<const EventService::CSender*>(m_book));
}

Area::~Area()
{
    // The plot is shared and may outlive the chart, so its pointer back is cleared.
    if (m_plot)
        m_plot->SetArea(nullptr);
}

void Area::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Area::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Area::SetPlot(SharedPtr<Plot> plot)
{
    // Let go before the assignment below, which may drop the old plot's last reference.
    if (m_plot) {
        Unsubscribe(m_plot.Get());
        m_plot->SetArea(nullptr);
    }
    // Null gives a default plot, so GetPlot always has one to dereference.
    m_plot = plot ? std::move(plot) : MakeShared<Plot>();
    m_plot->SetArea(this);
    Subscribe(m_plot.Get());
}

void Area::Rebuild()
{
    m_plot->Rebuild();
    Sender().FireEvent(Object_Event<Area>(this, EventTypes::ChartArea_Changed));
}

void Area::OnEventFired(const EventService::CEvent& event)
{
    Shape::OnEventFired(event);
    // Title and plot events arrive here too; only these two ids rebuild.
    if (event.GetId() == EventTypes::Book_Open || event.GetId() == EventTypes::Book_Calculate)
        Rebuild();
}

} // namespace Spreadsheet::Charts
