#pragma once
// A chart: a shape of kind 2 that owns its plot, legend, title, 3-D view and
// chart style.

#include "foundation/SharedPtr.h"
#include "model/ChartPlot.h"
#include "model/RichText.h"
#include "model/RichTextStyle.h"
#include "model/Shape.h"

namespace Spreadsheet::Charts {

namespace Style {

// The font and shape style of one part of the chart.
class Element : public Spreadsheet::Object {
public:
    Element();
    RichText::Style& Font() const noexcept { return *m_font; }
    Shapes::Style::Style& ShapeStyle() const noexcept { return *m_shapeStyle; }

private:
    SharedPtr<RichText::Style> m_font;
    SharedPtr<Shapes::Style::Style> m_shapeStyle;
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

class Area : public Shapes::Shape {
public:
    static constexpr std::int32_t KindCode = 2;

    explicit Area(Book* book);
    ~Area() override;

    static unsigned TypeId() { return Cast::TypeIdOf<Area>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    // The book given at construction, not the owner sheet's.
    const Book* GetBook() const override { return m_book; }
    Book* GetBook() override { return m_book; }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    // Rebuilds when the book opens or has been recalculated, after the
    // shape's own handling.
    void OnEventFired(const EventService::CEvent& event) override;

    // The plot rebuilds, then ChartArea_Changed is sent on the shape's
    // channel.
    virtual void Rebuild();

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
    // The chart plots the cells of visible rows and columns only: what a
    // filter or a hidden row hides is not plotted.
    bool plotVisibleOnly = true;
    // How a line shows a category whose cell holds no number: a break in
    // the line, a point at zero, or a line straight across to the next.
    enum class Blanks : std::uint8_t { Gap, Zero, Span };
    Blanks blanksAs = Blanks::Gap;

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
