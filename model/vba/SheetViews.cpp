/*
 * Provides the controls that show a sheet, and the layout objects that record where a sheet is
 * scrolled to and what is selected in it. SheetView ties together a sheet, a view model and a
 * layout, held by counted pointers and replaced through setters that move the event subscriptions
 * and announce the swap. The datasheet and chartsheet views build on it, each creating a layout of
 * its own kind and keeping a second pointer for sheets of its kind. Zoom and display settings flow
 * from the view model into the control, when the model is set and again when it reports a change.
 */
#include "model/vba/SheetViews.h"

#include "foundation/ObjectEvent.h"
#include "model/AppSwitches.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/ModelEventTypes.h"
#include "model/Sheet.h"
#include "model/View.h"
#include "model/Window.h"
#include "model/WindowEvents.h"

namespace Spreadsheet::Vba::Controls {

namespace VbaEvents = Spreadsheet::Vba::EventTypes;
namespace ModelEvents = Spreadsheet::EventTypes;

// --- SheetLayout ---

const void* SheetLayout::Cast(unsigned typeId) const
{
    // Callers cast the void pointer straight back to the type they asked for, so it must be the
    // address of exactly that type. The static_cast sees to this, as the PaneLayout part may lie
    // at another address than the whole object.
    if (typeId == Spreadsheet::PaneLayout::TypeId())
        return static_cast<const Spreadsheet::PaneLayout*>(this);
    return nullptr;
}

void* SheetLayout::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const SheetLayout*>(this)->Cast(typeId));
}

// Compares nothing and answers true; a layout with state to compare overrides this, as
// DatasheetLayout does.
bool SheetLayout::Equals(const SheetLayout& /*other*/) const
{
    return true;
}

void SheetLayout::AssignFrom(const SheetLayout& /*other*/) {}

void SheetLayout::Accept(Spreadsheet::Visitors::Vba::Layout& visitor)
{
    visitor.Visit(*this);
}

void SheetLayout::Accept(Spreadsheet::Visitors::Vba::Layout& visitor) const
{
    visitor.Visit(*this);
}

Spreadsheet::SharedPtr<Spreadsheet::Object> SheetLayout::ClonePane() const
{
    return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(CloneLayout());
}

void SheetLayout::CopyPane(const Spreadsheet::PaneLayout& source)
{
    // Every pane layout of this model is a sheet layout.
    if (const auto* layout = dynamic_cast<const SheetLayout*>(&source))
        AssignFrom(*layout);
}

void SheetLayout::FireLayout(EventService::EventId id)
{
    Spreadsheet::Object_Event<Spreadsheet::Object> event(this, id);
    FireEvent(event);
}

// --- DatasheetLayout ---

DatasheetLayout::DatasheetLayout()
    : activeCell(_st_point(0, 0))
    , focusCell(_st_point(0, 0))
{
    // Starts with one selected cell that matches activeCell and focusCell, so the selection is not
    // empty before the first SetSelection.
    m_selection.ranges.push_back(_st_range(_st_point(0, 0)));
}

const void* DatasheetLayout::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == Spreadsheet::DatasheetPane::TypeId())
        return static_cast<const Spreadsheet::DatasheetPane*>(this);
    return SheetLayout::Cast(typeId);
}

void* DatasheetLayout::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const DatasheetLayout*>(this)->Cast(typeId));
}

bool DatasheetLayout::Equals(const SheetLayout& other) const
{
    const auto* layout = static_cast<const DatasheetLayout*>(other.Cast(TypeId()));
    if (!layout)
        return false; // layouts of different kinds never match
    return activeCell == layout->activeCell && focusCell == layout->focusCell &&
           m_leftColumn == layout->m_leftColumn && m_topRow == layout->m_topRow && m_selection == layout->m_selection;
}

void DatasheetLayout::AssignFrom(const SheetLayout& other)
{
    const auto* layout = static_cast<const DatasheetLayout*>(other.Cast(TypeId()));
    if (!layout)
        return;
    // Written to the fields directly and not through the setters, so copying a layout fires none
    // of the Layout events.
    activeCell = layout->activeCell;
    focusCell = layout->focusCell;
    m_leftColumn = layout->m_leftColumn;
    m_selection = layout->m_selection;
    m_topRow = layout->m_topRow;
}

void DatasheetLayout::Accept(Spreadsheet::Visitors::Vba::Layout& visitor)
{
    SheetLayout::Accept(visitor);
    visitor.Visit(*this);
}

void DatasheetLayout::Accept(Spreadsheet::Visitors::Vba::Layout& visitor) const
{
    SheetLayout::Accept(visitor);
    visitor.Visit(*this);
}

// An unchanged row is ignored, so the event stands for a real change, and the row is stored before
// firing so that listeners read the new one. The two setters below work the same way.
void DatasheetLayout::SetTopRow(int row)
{
    if (row == m_topRow)
        return;
    m_topRow = row;
    FireLayout(ModelEvents::Layout_TopRowChanged);
}

void DatasheetLayout::SetLeftColumn(int column)
{
    if (column == m_leftColumn)
        return;
    m_leftColumn = column;
    FireLayout(ModelEvents::Layout_LeftColumnChanged);
}

void DatasheetLayout::SetSelection(const RangeList& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    FireLayout(ModelEvents::Layout_SelectionChanged);
}

// --- ChartsheetLayout ---

const void* ChartsheetLayout::Cast(unsigned typeId) const
{
    return typeId == TypeId() ? this : SheetLayout::Cast(typeId);
}

void* ChartsheetLayout::Cast(unsigned typeId)
{
    return typeId == TypeId() ? this : SheetLayout::Cast(typeId);
}

void ChartsheetLayout::Accept(Spreadsheet::Visitors::Vba::Layout& visitor)
{
    SheetLayout::Accept(visitor);
    visitor.Visit(*this);
}

void ChartsheetLayout::Accept(Spreadsheet::Visitors::Vba::Layout& visitor) const
{
    SheetLayout::Accept(visitor);
    visitor.Visit(*this);
}

// --- SheetView ---

SheetView::SheetView(std::int32_t kind)
    : ControlWithScrollbars<Vba::ControlContainer>(kind)
{
    Subscribe(&Spreadsheet::AppSwitches::Current().Sender());
}

// The layout is not carried over: it starts null here, and the copy constructors of the derived
// views put in a new one.
SheetView::SheetView(const SheetView& other)
    : ControlWithScrollbars<Vba::ControlContainer>(other)
    , m_sheet(other.m_sheet)
    , m_viewModel(other.m_viewModel)
    , m_zoom(other.m_zoom)
{
    Subscribe(&Spreadsheet::AppSwitches::Current().Sender());
}

SheetView::~SheetView() = default;

const void* SheetView::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : ControlWithScrollbars<Vba::ControlContainer>::Cast(typeId);
}

void* SheetView::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : ControlWithScrollbars<Vba::ControlContainer>::Cast(typeId);
}

const Spreadsheet::Book* SheetView::GetBook() const
{
    return m_sheet ? static_cast<const Spreadsheet::Sheet*>(m_sheet.Get())->GetBook() : nullptr;
}

Spreadsheet::Book* SheetView::GetBook()
{
    return m_sheet ? m_sheet->GetBook() : nullptr;
}

void SheetView::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

void SheetView::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    ControlContainer::Accept(visitor);
    visitor.Visit(*this);
}

void SheetView::Changed()
{
    Fire(VbaEvents::SheetView_Changed);
}

void SheetView::SetZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    Changed();
}

void SheetView::SetSheet(Spreadsheet::Sheet* sheet)
{
    if (sheet == m_sheet.Get())
        return;
    // Holds the old sheet past the assignment, which may drop the last other reference: the event
    // at the end still hands out its pointer.
    const Spreadsheet::SharedPtr<Spreadsheet::Sheet> previous = m_sheet;
    if (previous) {
        Unsubscribe(&previous->Sender());
        Unsubscribe(previous->GetBook());
    }
    m_sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>(sheet);
    if (m_sheet) {
        Subscribe(&m_sheet->Sender());
        Subscribe(m_sheet->GetBook());
    }
    // Comes before the event so that a derived view's own pointer, such as m_datasheet, already
    // matches the new sheet when listeners run.
    OnSheetChanged();
    Events::SheetCtrl_ChangeSheet event(this, previous.Get());
    Sender().FireEvent(event);
}

void SheetView::SetViewModel(Spreadsheet::View* view)
{
    if (view == m_viewModel.Get())
        return;
    // Has to precede the assignment below, which gives up this view's reference and may destroy
    // the old model.
    if (m_viewModel)
        Unsubscribe(m_viewModel.Get());
    // Listeners to this event still find the old model, those to the Changed event the new one.
    // The model's settings are read last, after both events.
    Fire(VbaEvents::SheetView_ViewModelChanging);
    m_viewModel = Spreadsheet::SharedPtr<Spreadsheet::View>(view);
    Fire(VbaEvents::SheetView_ViewModelChanged);
    if (m_viewModel)
        Subscribe(m_viewModel.Get());
    UpdateFromViewModel();
}

void SheetView::SetLayout(SheetLayout* layout)
{
    if (layout == m_layout.Get())
        return;
    if (m_layout)
        Unsubscribe(m_layout.Get());
    Fire(VbaEvents::SheetView_LayoutChanging);
    m_layout = Spreadsheet::SharedPtr<SheetLayout>(layout);
    OnLayoutChanged();
    if (m_layout) {
        // Subscribing first lets this view receive Layout_Attached itself. For a null layout
        // neither this event nor SheetView_LayoutChanged is fired.
        Subscribe(m_layout.Get());
        m_layout->FireLayout(ModelEvents::Layout_Attached);
        Fire(VbaEvents::SheetView_LayoutChanged);
    }
}

void SheetView::UpdateFromViewModel()
{
    // Without a model the zoom falls back to 1.0, so removing a model whose zoom was 1.5 fires one
    // change.
    if (m_viewModel)
        SetZoom(m_viewModel->Zoom());
    else if (m_zoom != 1.0)
        SetZoom(1.0);
}

// The window's flag hides the bar but does not disable it: in a visible, enabled view whose window
// turns the bar off, the bar is hidden yet enabled. In a hidden view it is neither visible nor
// enabled.
void SheetView::ShowBar(Control& bar, bool windowFlag)
{
    bar.SetVisible(Visible() && windowFlag);
    bar.SetEnabled(Visible() && Enabled());
}

void SheetView::OnHorizontalAttached()
{
    ControlWithScrollbars<Vba::ControlContainer>::OnHorizontalAttached();
    // With no view model, or one without a window, there is no flag to consult and the bar shows
    // whenever the view does.
    const Spreadsheet::Window* window = m_viewModel ? m_viewModel->GetWindow() : nullptr;
    ShowBar(*HorizontalScrollbar(), !window || window->DisplayHorizontalScrollBar());
}

void SheetView::OnVerticalAttached()
{
    ControlWithScrollbars<Vba::ControlContainer>::OnVerticalAttached();
    const Spreadsheet::Window* window = m_viewModel ? m_viewModel->GetWindow() : nullptr;
    ShowBar(*VerticalScrollbar(), !window || window->DisplayVerticalScrollBar());
}

void SheetView::OnEventFired(const EventService::CEvent& event)
{
    ControlWithScrollbars<Vba::ControlContainer>::OnEventFired(event);
    const auto id = event.GetId();
    if (id == ModelEvents::Application_ScreenUpdatingChanged)
        OnScreenUpdatingChanged(Spreadsheet::AppSwitches::Current().ScreenUpdating());
    else if (id == ModelEvents::View_Changed)
        UpdateFromViewModel();
    else if (id == ModelEvents::View_ZoomChanged && m_viewModel)
        SetZoom(m_viewModel->Zoom());
}

// --- DatasheetView ---

DatasheetView::DatasheetView()
    : SheetView(1002)
{
    SetTypeName(u"XCell");
    // The temporary pointer lasts to the end of this statement, and SetLayout keeps a reference of
    // its own. The layout is created here because SheetView does not know which kind fits.
    SetLayout(Spreadsheet::MakeShared<DatasheetLayout>().Get());
}

DatasheetView::DatasheetView(const DatasheetView& other)
    : SheetView(other)
    , m_datasheet(other.m_datasheet)
    , m_headings(other.m_headings)
    , m_gridLines(other.m_gridLines)
    , m_selectionHidden(other.m_selectionHidden)
    , m_frozenRows(other.m_frozenRows)
    , m_frozenColumns(other.m_frozenColumns)
    , m_zeros(other.m_zeros)
{
    // The copy gets a new layout at cell 0,0, so scrolling or selecting in it leaves the source
    // alone. m_datasheet is copied above because the base copies the sheet without running
    // OnSheetChanged.
    SetLayout(Spreadsheet::MakeShared<DatasheetLayout>().Get());
}

const void* DatasheetView::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : SheetView::Cast(typeId);
}

void* DatasheetView::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : SheetView::Cast(typeId);
}

void DatasheetView::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    SheetView::Accept(visitor);
    visitor.Visit(*this);
}

void DatasheetView::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    SheetView::Accept(visitor);
    visitor.Visit(*this);
}

Control* DatasheetView::Clone() const
{
    return new DatasheetView(*this);
}

void DatasheetView::OnSheetChanged()
{
    // Null when there is no sheet or the sheet is of another kind.
    m_datasheet = GetSheet() ? Spreadsheet::Cast::To<Spreadsheet::Datasheet>(GetSheet()) : nullptr;
}

void DatasheetView::UpdateFromViewModel()
{
    SheetView::UpdateFromViewModel();
    const auto* data = ViewModel() ? Spreadsheet::Cast::To<Spreadsheet::DataView>(ViewModel()) : nullptr;
    // Without a DataView the settings below keep their last values; only the zoom has been brought
    // up to date.
    if (!data)
        return;
    m_gridLines = data->DisplayGridlines();
    m_headings = data->DisplayHeadings();
    m_zeros = data->zeros;
    m_selectionHidden = data->hideSelection;
    m_frozenRows = data->FrozenRows();
    m_frozenColumns = data->FrozenColumns();
}

// --- ChartsheetView ---

ChartsheetView::ChartsheetView()
    : SheetView(1001)
{
    SetLayout(Spreadsheet::MakeShared<ChartsheetLayout>().Get());
}

ChartsheetView::ChartsheetView(const ChartsheetView& other)
    : SheetView(other)
    , m_chartsheet(other.m_chartsheet)
{
    // Needed because the base copy leaves the layout null.
    SetLayout(Spreadsheet::MakeShared<ChartsheetLayout>().Get());
}

const void* ChartsheetView::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : SheetView::Cast(typeId);
}

void* ChartsheetView::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : SheetView::Cast(typeId);
}

void ChartsheetView::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    SheetView::Accept(visitor);
    visitor.Visit(*this);
}

void ChartsheetView::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    SheetView::Accept(visitor);
    visitor.Visit(*this);
}

Control* ChartsheetView::Clone() const
{
    return new ChartsheetView(*this);
}

void ChartsheetView::OnSheetChanged()
{
    Spreadsheet::Sheet* sheet = GetSheet();
    // Goes by SheetKind, not by a cast as DatasheetView does; null for no sheet or a sheet of
    // another kind.
    m_chartsheet = sheet && sheet->SheetKind() == ChartsheetKind ? sheet : nullptr;
}

} // namespace Spreadsheet::Vba::Controls
