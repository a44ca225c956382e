#pragma once
// The plot area of a chart with its groups and axes, the legend, the title
// and the 3-D view settings.

#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"
#include "model/ChartAxis.h"
#include "model/ChartGroup.h"
#include "model/ChartLayout.h"
#include "model/RichText.h"

#include <cstdint>

namespace Spreadsheet::Charts {

class Area;

class Plot : public LayoutItem, public ObjectCollection<Chart> {
public:
    Plot();
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;
    // Groups that outlive the plot forget it.
    ~Plot() override;

    const Book* GetBook() const override;
    Book* GetBook() override;
    // Takes the value axes' limits from their scalings, rebuilds every group,
    // lets the axes announce themselves and sends Plot_Rebuilt.
    virtual void Rebuild();

    Area* GetArea() const noexcept { return m_area; }
    // A new area makes every series bind its data sets again.
    void SetArea(Area* area);
    AxisArray& CategoryAxes() const noexcept { return *m_catAxes; }
    AxisArray& ValueAxes() const noexcept { return *m_valAxes; }
    // Passes the groups' events on.
    void OnEventFired(const EventService::CEvent& event) override { FireEvent(event); }

protected:
    void OnInserted(const SharedPtr<Chart>& group, unsigned index) override;
    // The group forgets the plot and the book.
    void OnRemoved(const SharedPtr<Chart>& group, unsigned index) override;

private:
    void Detach(Chart& group);

    Area* m_area = nullptr;
    SharedPtr<AxisArray> m_catAxes;
    SharedPtr<AxisArray> m_valAxes;
};

class Legend : public LayoutItem {
public:
    explicit Legend(Area* area = nullptr) : m_area(area), m_textProps(MakeShared<RichText::Text>()) {}
    const Book* GetBook() const override;
    Book* GetBook() override;
    Area* GetArea() const noexcept { return m_area; }
    RichText::Text& TextProps() const noexcept { return *m_textProps; }

private:
    Area* m_area;
    SharedPtr<RichText::Text> m_textProps;
};

class Title : public LayoutItem {
public:
    explicit Title(Area* area = nullptr)
        : m_area(area), m_text(MakeShared<RichText::Text>()), m_textProps(MakeShared<RichText::Text>())
    {
    }
    Area* GetArea() const noexcept { return m_area; }
    RichText::Text& Text() const noexcept { return *m_text; }
    // Replaces the text and sends Title_TextChanged.
    void SetText(SharedPtr<RichText::Text> text);
    RichText::Text& TextProps() const noexcept { return *m_textProps; }

private:
    Area* m_area;
    SharedPtr<RichText::Text> m_text;
    SharedPtr<RichText::Text> m_textProps;
};

class View3D : public Spreadsheet::Object {
public:
    std::int32_t depthPercent = 100;
    std::int32_t heightPercent = 100;
    std::int32_t perspective = 100;
    bool rightAngleAxes = false;
    std::int32_t rotX = 90;
    std::int32_t rotY = 90;
};

} // namespace Spreadsheet::Charts
