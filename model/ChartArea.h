#pragma once
// A chart: its plot, legend, title, 3-D view and chart style.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/ChartPlot.h"
#include "model/RichText.h"
#include "model/RichTextStyle.h"

namespace Spreadsheet::Charts {

namespace Style {

// The font and shape style of one part of the chart.
class Element : public Spreadsheet::Object {
public:
    Element() : m_font(MakeShared<RichText::Style>()) {}
    RichText::Style& Font() const noexcept { return *m_font; }

private:
    SharedPtr<RichText::Style> m_font;
};

class Style : public Spreadsheet::Object {
public:
    Style() : m_area(MakeShared<Element>()), m_body(MakeShared<Element>()), m_title(MakeShared<Element>()) {}
    Element& ChartArea() const noexcept { return *m_area; }
    Element& BodyText() const noexcept { return *m_body; }
    Element& TitleText() const noexcept { return *m_title; }

private:
    SharedPtr<Element> m_area;
    SharedPtr<Element> m_body;
    SharedPtr<Element> m_title;
};

} // namespace Style

class Area : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    static constexpr std::int32_t ShapeKind = 2;

    explicit Area(Book* book);
    ~Area() override;

    const Book* GetBook() const override { return m_book; }
    Book* GetBook() override { return m_book; }
    // The plot rebuilds, then ChartArea_Changed is sent.
    virtual void Rebuild();
    // Rebuilds when the book opens or has been recalculated.
    void OnEventFired(const EventService::CEvent& event) override;

    Style::Style& ChartStyle() const noexcept { return *m_style; }
    Legend& GetLegend() const noexcept { return *m_legend; }
    Plot& GetPlot() const noexcept { return *m_plot; }
    // Moves the subscription to the new plot and tells it its area.
    void SetPlot(SharedPtr<Plot> plot);
    Title& GetTitle() const noexcept { return *m_title; }
    RichText::Text& TextProps() const noexcept { return *m_textProps; }
    const SharedPtr<View3D>& GetView3D() const noexcept { return m_view3D; }
    void SetView3D(SharedPtr<View3D> view) { m_view3D = std::move(view); }

    bool roundedCorners = false;

private:
    Book* m_book;
    SharedPtr<Style::Style> m_style;
    SharedPtr<Legend> m_legend;
    SharedPtr<Plot> m_plot;
    SharedPtr<RichText::Text> m_textProps;
    SharedPtr<Title> m_title;
    SharedPtr<View3D> m_view3D;
};

} // namespace Spreadsheet::Charts
