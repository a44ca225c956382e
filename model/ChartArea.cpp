#include "model/ChartArea.h"

#include "foundation/ObjectEvent.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/ChartEvents.h"

namespace Spreadsheet::Charts {

namespace {
void SetFont(Style::Element& element, std::int32_t size, bool bold)
{
    RichText::Style& font = element.Font();
    font.SetFontName(u"Calibri");
    font.SetFontSize(size);
    font.fontBold = bold;
    font.mask |= RichText::Style::MaskBold;
}
} // namespace

Area::Area(Book* book)
    : m_book(book),
      m_style(MakeShared<Style::Style>()),
      m_legend(MakeShared<Legend>(this)),
      m_textProps(MakeShared<RichText::Text>()),
      m_title(MakeShared<Title>(this))
{
    SetFont(m_style->BodyText(), 9, false);
    SetFont(m_style->TitleText(), 18, true);
    SetPlot(MakeShared<Plot>());
    Subscribe(m_title.Get());
    if (m_book)
        Subscribe(static_cast<const EventService::CSender*>(m_book));
}

Area::~Area()
{
    if (m_plot)
        m_plot->SetArea(nullptr);
}

void Area::SetPlot(SharedPtr<Plot> plot)
{
    if (m_plot) {
        Unsubscribe(m_plot.Get());
        m_plot->SetArea(nullptr);
    }
    m_plot = plot ? std::move(plot) : MakeShared<Plot>();
    m_plot->SetArea(this);
    Subscribe(m_plot.Get());
}

void Area::Rebuild()
{
    m_plot->Rebuild();
    FireEvent(Object_Event<Area>(this, EventTypes::ChartArea_Changed));
}

void Area::OnEventFired(const EventService::CEvent& event)
{
    if (event.GetId() == EventTypes::Book_Open || event.GetId() == EventTypes::Book_Calculate)
        Rebuild();
}

} // namespace Spreadsheet::Charts
