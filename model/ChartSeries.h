#pragma once
// The series of a chart group, their data points, labels and markers.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"
#include "model/ChartDataSet.h"
#include "model/RichText.h"
#include "model/ShapeStyle.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Charts {

class Chart;

// A number format of chart labels.
struct NumberFormat {
    std::u16string code;
    bool linked = true;
};

class DataPoint : public Spreadsheet::Object {
public:
    DataPoint() : m_style(MakeShared<Shapes::Style::Style>()) {}
    Shapes::Style::Style& GetStyle() const noexcept { return *m_style; }

    std::int32_t explosion = 0;

private:
    SharedPtr<Shapes::Style::Style> m_style;
};

// Entry n formats point n; points without a format of their own are null.
class DataPoints : public ObjectCollection<DataPoint>, public Spreadsheet::Object {};

namespace DataLabels {
class Labels : public Spreadsheet::Object {
public:
    Labels() : m_style(MakeShared<Shapes::Style::Style>()), m_textProps(MakeShared<RichText::Text>()) {}
    Shapes::Style::Style& GetStyle() const noexcept { return *m_style; }

    void SetRange(const std::u16string& text) { range = text; }
    void SetSeparator(const std::u16string& text) { separator = text; }
    RichText::Text& TextProps() const noexcept { return *m_textProps; }

    std::uint32_t flags = 0;
    Charts::NumberFormat numberFormat;
    std::int32_t position = 1;
    std::u16string range;
    std::u16string separator = u"\n";

private:
    SharedPtr<Shapes::Style::Style> m_style;
    SharedPtr<RichText::Text> m_textProps;
};
} // namespace DataLabels

class Marker : public Spreadsheet::Object {
public:
    std::int32_t size = 0;
    SharedPtr<Shapes::Style::Style> style; // null: the series' own
    std::int32_t symbol = 0;
};

class Serie : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    static constexpr std::int32_t None = -1;

    Serie();
    Serie(const Serie&) = delete;
    Serie& operator=(const Serie&) = delete;
    // Data sets that outlive the series forget it.
    ~Serie() override;

    const Book* GetBook() const override;
    Book* GetBook() override;
    // Hooks for the chart-logic layer.
    virtual void OnNameChanged() {}
    // Give the data set to this series when it is not yet its own.
    virtual void BindCategories();
    virtual void BindValues();
    virtual void Rebuild() {}

    Chart* GetGroup() const noexcept { return m_group; }
    // Moves the subscription from the old group to the new one.
    void SetGroup(Chart* group);
    // Forgets the group without the data hooks.
    void DetachGroup(const Chart* group);
    RichText::Text& Name() const noexcept { return *m_name; }
    // Replaces the name, calls the name hook and sends Serie_NameChanged.
    void SetName(SharedPtr<RichText::Text> name);
    const SharedPtr<DataSet>& Categories() const noexcept { return m_categories; }
    const SharedPtr<DataSet>& Values() const noexcept { return m_values; }
    void SetCategories(SharedPtr<DataSet> data) { m_categories = std::move(data); }
    void SetValues(SharedPtr<DataSet> data) { m_values = std::move(data); }
    DataPoints& Points() const noexcept { return *m_points; }
    const SharedPtr<DataLabels::Labels>& Labels() const noexcept { return m_labels; }
    void SetLabels(SharedPtr<DataLabels::Labels> labels) { m_labels = std::move(labels); }
    const SharedPtr<Charts::Marker>& GetMarker() const noexcept { return m_marker; }
    void SetMarker(SharedPtr<Charts::Marker> marker) { m_marker = std::move(marker); }

    std::int32_t index = None;
    SharedPtr<Shapes::Style::Style> style; // null: automatic
    std::int32_t order = None;
    std::int32_t explosion = 0;

private:
    void Bind(const SharedPtr<DataSet>& data);

    Chart* m_group = nullptr;
    SharedPtr<RichText::Text> m_name;
    SharedPtr<DataSet> m_categories;
    SharedPtr<DataSet> m_values;
    SharedPtr<DataPoints> m_points;
    SharedPtr<DataLabels::Labels> m_labels;
    SharedPtr<Charts::Marker> m_marker;
};

class Series : public ObjectCollection<Serie>, public Spreadsheet::Object, public EventService::CSender {
public:
    explicit Series(Chart* owner = nullptr) : m_owner(owner) {}
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;
    // Series that outlive the collection forget their group.
    ~Series() override;
    Chart* Owner() const noexcept { return m_owner; }

protected:
    // Moves the series to this group and sends Series_SerieAdded.
    void OnInserted(const SharedPtr<Serie>& serie, unsigned index) override;

private:
    Chart* m_owner;
};

} // namespace Spreadsheet::Charts
