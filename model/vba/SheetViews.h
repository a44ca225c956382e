#pragma once
// The controls that show a sheet in a book window (worksheet 1002, chart
// sheet 1001) and the pane layouts they scroll and select in: first
// visible row and column, active cell and selection.

#include "foundation/CellRange.h"
#include "foundation/EventType.h"
#include "foundation/Invalid.h"
#include "model/PaneLayout.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/ScrollControls.h"

#include <deque>

namespace Spreadsheet {
class Datasheet;
class Sheet;
class View;
} // namespace Spreadsheet

namespace Spreadsheet::Vba::Controls {
class SheetLayout;
class DatasheetLayout;
class ChartsheetLayout;
} // namespace Spreadsheet::Vba::Controls

namespace Spreadsheet::EventTypes {
// Object_Event<Object> with the layout as sender, as Layout_Attached.
inline const EventService::EventType Layout_LeftColumnChanged;
inline const EventService::EventType Layout_TopRowChanged;
} // namespace Spreadsheet::EventTypes

namespace Spreadsheet::Vba::EventTypes {
// SheetCtrl_ChangeSheet.
inline const EventService::EventType SheetView_ChangeSheet;
// Events::Base of the view control.
inline const EventService::EventType SheetView_ViewModelChanging;
inline const EventService::EventType SheetView_ViewModelChanged;
inline const EventService::EventType SheetView_LayoutChanging;
inline const EventService::EventType SheetView_LayoutChanged;
inline const EventService::EventType SheetView_Changed;
} // namespace Spreadsheet::Vba::EventTypes

namespace Spreadsheet::Visitors::Vba {

class Layout {
public:
    virtual ~Layout() = default;
    virtual void Visit(Spreadsheet::Vba::Controls::DatasheetLayout&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::ChartsheetLayout&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::SheetLayout&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::DatasheetLayout&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::ChartsheetLayout&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::SheetLayout&) {}
};

} // namespace Spreadsheet::Visitors::Vba

namespace Spreadsheet::Vba::Events {

// A sheet view shows another sheet; carries the one shown before.
class SheetCtrl_ChangeSheet : public Base {
public:
    SheetCtrl_ChangeSheet(Vba::Control* view, Spreadsheet::Sheet* previous)
        : Base(EventTypes::SheetView_ChangeSheet, view), m_previous(previous)
    {
    }
    Spreadsheet::Sheet* Previous() const { return m_previous; }

private:
    Spreadsheet::Sheet* m_previous;
};

} // namespace Spreadsheet::Vba::Events

namespace Spreadsheet::Vba::Controls {

// A list of ranges with a value no operation sets.
struct RangeList {
    std::deque<_st_range> ranges;
    std::uint16_t value = Utils::Invalid<std::uint16_t>;
    friend bool operator==(const RangeList&, const RangeList&) = default;
};

class SheetLayout : public Spreadsheet::Object, public EventService::CSender, public Spreadsheet::PaneLayout {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<SheetLayout>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    // True in the base; kinds compare their contents.
    virtual bool Equals(const SheetLayout& other) const;
    virtual void AssignFrom(const SheetLayout& other);
    virtual void Accept(Spreadsheet::Visitors::Vba::Layout& visitor);
    virtual void Accept(Spreadsheet::Visitors::Vba::Layout& visitor) const;
    virtual SheetLayout* CloneLayout() const = 0;

    Spreadsheet::View* OwnerView() const override { return m_owner; }
    void SetOwnerView(Spreadsheet::View* view) override { m_owner = view; }
    const EventService::CSender* LayoutSender() const override { return this; }
    Spreadsheet::SharedPtr<Spreadsheet::Object> ClonePane() const override;
    void CopyPane(const Spreadsheet::PaneLayout& source) override;

    // Fires an Object_Event<Object> with this layout as sender.
    void FireLayout(EventService::EventId id);

private:
    Spreadsheet::View* m_owner = nullptr; // not counted
};

class DatasheetLayout : public SheetLayout, public Spreadsheet::DatasheetPane {
public:
    DatasheetLayout();
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<DatasheetLayout>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    bool Equals(const SheetLayout& other) const override;
    void AssignFrom(const SheetLayout& other) override;
    void Accept(Spreadsheet::Visitors::Vba::Layout& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::Layout& visitor) const override;
    SheetLayout* CloneLayout() const override { return new DatasheetLayout(*this); }

    int TopRow() const override { return m_topRow; }
    int LeftColumn() const override { return m_leftColumn; }
    void SetTopRow(int row) override;
    void SetLeftColumn(int column) override;
    const RangeList& Selection() const { return m_selection; }
    void SetSelection(const RangeList& selection);

    // Plain fields: the loader and the grid view write them directly.
    _st_range activeCell;
    _st_range focusCell;

private:
    std::int32_t m_leftColumn = 0;
    RangeList m_selection;
    std::int32_t m_topRow = 0;
};

class ChartsheetLayout : public SheetLayout {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ChartsheetLayout>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Layout& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::Layout& visitor) const override;
    SheetLayout* CloneLayout() const override { return new ChartsheetLayout(*this); }
};

class SheetView : public ControlWithScrollbars<Vba::ControlContainer> {
public:
    explicit SheetView(std::int32_t kind);
    // The layout is not copied.
    SheetView(const SheetView& other);
    ~SheetView() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<SheetView>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    const Spreadsheet::Book* GetBook() const override;
    Spreadsheet::Book* GetBook() override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;

    virtual void Changed();
    virtual void OnScreenUpdatingChanged(bool /*on*/) {}
    virtual void OnSheetChanged() {}
    virtual void OnLayoutChanged() {}
    virtual void UpdateFromViewModel();

    Spreadsheet::Sheet* GetSheet() const { return m_sheet.Get(); }
    Spreadsheet::View* ViewModel() const { return m_viewModel.Get(); }
    SheetLayout* Layout() const { return m_layout.Get(); }
    double Zoom() const { return m_zoom; }
    void SetSheet(Spreadsheet::Sheet* sheet);
    void SetViewModel(Spreadsheet::View* view);
    void SetLayout(SheetLayout* layout);
    void SetZoom(double zoom);

    void OnHorizontalAttached() override;
    void OnVerticalAttached() override;
    void OnEventFired(const EventService::CEvent& event) override;

private:
    void ShowBar(Control& bar, bool windowFlag);

    // Counted: a sheet or view removed while shown stays valid until the
    // view lets it go.
    Spreadsheet::SharedPtr<Spreadsheet::Sheet> m_sheet;
    Spreadsheet::SharedPtr<Spreadsheet::View> m_viewModel;
    Spreadsheet::SharedPtr<SheetLayout> m_layout;
    double m_zoom = 1.0;
};

class DatasheetView : public SheetView {
public:
    DatasheetView();
    DatasheetView(const DatasheetView& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<DatasheetView>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    void OnSheetChanged() override;
    void UpdateFromViewModel() override;
    virtual bool HeadingsShown() const { return m_headings; }

    Spreadsheet::Datasheet* GetDatasheet() const { return m_datasheet; }
    bool GridLinesShown() const { return m_gridLines; }
    bool SelectionHidden() const { return m_selectionHidden; }
    // Set while a cell is edited over the grid: the grid then draws no selection.
    void SetSelectionHidden(bool hidden) { m_selectionHidden = hidden; }
    std::int32_t FrozenRows() const { return m_frozenRows; }
    std::int32_t FrozenColumns() const { return m_frozenColumns; }
    bool ZerosShown() const { return m_zeros; }

private:
    Spreadsheet::Datasheet* m_datasheet = nullptr; // the shown sheet, which the base holds
    bool m_headings = true;
    bool m_gridLines = true;
    bool m_selectionHidden = false;
    std::int32_t m_frozenRows = 0;
    std::int32_t m_frozenColumns = 0;
    bool m_zeros = true;
};

class ChartsheetView : public SheetView {
public:
    static constexpr std::uint32_t ChartsheetKind = 1001;

    ChartsheetView();
    ChartsheetView(const ChartsheetView& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ChartsheetView>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    void OnSheetChanged() override;
    // The charts layer redraws here.
    virtual void OnBookCalculated() {}

    // The sheet shown when it is a chart sheet.
    Spreadsheet::Sheet* GetChartsheet() const { return m_chartsheet; }

private:
    Spreadsheet::Sheet* m_chartsheet = nullptr; // the shown sheet, which the base holds
};

} // namespace Spreadsheet::Vba::Controls
