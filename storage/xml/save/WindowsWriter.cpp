/*
 * Writes the book's windows, the worksheet views inside them and the layout of each view's panes.
 * The path runs from WriteWindows through a window, a view and a pane down to the selected ranges,
 * each level writing its attributes before its children. Visitors at the view and pane levels pick
 * out the worksheet kinds. The element writers keep references to the model and are used as
 * temporaries, so each one lives just long enough for its Write() call.
 */
#include "storage/xml/save/WindowsWriter.h"

#include "model/Book.h"
#include "model/DataView.h"
#include "model/Sheet.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/SheetViews.h"

namespace XmlStorage::Save::Impl {

namespace windows_writer_detail {

using Spreadsheet::Vba::Controls::DatasheetLayout;

// The four edges come from two corners: top and left from first, bottom and right from last. A
// range over rows 2 to 5 and columns 1 to 3 gives b=5, l=1, r=3, t=2.
void WriteRange(Writer& writer, const char* name, const _st_range& range)
{
    writer.WriteElement(name, [&] {
        writer.WriteAttribute("b", range.last.row);
        writer.WriteAttribute("l", range.first.column);
        writer.WriteAttribute("r", range.last.column);
        writer.WriteAttribute("t", range.first.row);
    });
}

class CDatasheetLayout : public CElement {
public:
    CDatasheetLayout(Writer& writer, CContext& context, const DatasheetLayout& layout)
        : CElement(writer, context), m_layout(layout)
    {
    }
    const char* ElementName() const override { return "DataLayout"; }
    void WriteAttributes() override
    {
        m_parser.WriteAttribute("l", m_layout.LeftColumn());
        m_parser.WriteAttribute("t", m_layout.TopRow());
    }
    void WriteChildren() override
    {
        // The Selection element is written even when no range is selected, and keeps the ranges in
        // the selection's own order.
        m_parser.WriteElement("Selection", [] {}, [this] {
            for (const _st_range& range : m_layout.Selection().ranges)
                WriteRange(m_parser, "a", range);
        });
        // The active and focus cells are held as ranges, so they are written with four edges like
        // a selected range.
        WriteRange(m_parser, "ActiveCell", m_layout.activeCell);
        WriteRange(m_parser, "FocusCell", m_layout.focusCell);
    }

private:
    const DatasheetLayout& m_layout;
};

// A pane element holds the DataLayout of a worksheet layout; any other
// layout leaves it empty.
void WritePane(Writer& writer, CContext& context, const Spreadsheet::Object& pane, const char* name)
{
    // Only the worksheet layout's Visit is overridden; other layouts are left to the base visitor.
    struct CLayoutVisitor : Spreadsheet::Visitors::Vba::Layout {
        CLayoutVisitor(Writer& writer, CContext& context) : writer(writer), context(context) {}
        void Visit(const DatasheetLayout& layout) override { CDatasheetLayout(writer, context, layout).Write(); }
        Writer& writer;
        CContext& context;
    };
    // The element is opened before the layout's kind is known, so a pane that exists always leaves
    // its element, if only an empty one.
    writer.WriteElement(name, [] {}, [&] {
        // Every pane layout of the model is a sheet layout.
        if (const auto* layout = dynamic_cast<const Spreadsheet::Vba::Controls::SheetLayout*>(&pane)) {
            CLayoutVisitor visitor(writer, context);
            layout->Accept(visitor);
        }
    });
}

class CDataView : public CElement {
public:
    CDataView(Writer& writer, CContext& context, std::uint16_t sheet, const Spreadsheet::DataView& view)
        : CElement(writer, context), m_sheet(sheet), m_view(view)
    {
    }
    const char* ElementName() const override { return "WorksheetView"; }
    void WriteAttributes() override
    {
        m_parser.WriteAttribute("sheet", m_sheet);
        // A zoom of 1.0 is the default and is left out.
        if (m_view.Zoom() != 1.0)
            m_parser.WriteAttribute("zoom", m_view.Zoom());
        // -1 means no split, so a split at 0 is still written.
        if (m_view.SplitX() != -1)
            m_parser.WriteAttribute("splitX", m_view.SplitX());
        if (m_view.SplitY() != -1)
            m_parser.WriteAttribute("splitY", m_view.SplitY());
        // From here on the values are written without a test, defaults included.
        m_parser.WriteAttribute("gridLines", m_view.DisplayGridlines());
        m_parser.WriteAttribute("headers", m_view.DisplayHeadings());
        m_parser.WriteAttribute("zeros", m_view.zeros);
        m_parser.WriteAttribute("hideSelection", m_view.hideSelection);
        m_parser.WriteAttribute("frozenColumns", m_view.FrozenColumns());
        m_parser.WriteAttribute("frozenRows", m_view.FrozenRows());
        m_parser.WriteAttribute("rowHeight", m_view.RowHeight());
    }
    void WriteChildren() override
    {
        using View = Spreadsheet::View;
        // Pairs each pane position with its element name and fixes the order of the elements. A
        // position without a pane is skipped, so a view that is not split need not have all four.
        const std::pair<View::PanePosition, const char*> panes[] = {
            {View::LeftBottom, "LB"}, {View::LeftTop, "LT"}, {View::RightBottom, "RB"}, {View::RightTop, "RT"}};
        for (const auto& [position, name] : panes)
            if (const auto& pane = m_view.Pane(position))
                WritePane(m_parser, m_context, *pane, name);
    }

private:
    std::uint16_t m_sheet;
    const Spreadsheet::DataView& m_view;
};

// Only worksheet views are stored; a chart sheet's view keeps its defaults.
void WriteView(Writer& writer, CContext& context, std::uint16_t sheet, const Spreadsheet::View& view)
{
    // Carries the writer, context and sheet number into the visit, since Accept passes on only the
    // view.
    struct CViewVisitor : Spreadsheet::Visitors::View {
        CViewVisitor(Writer& writer, CContext& context, std::uint16_t sheet)
            : writer(writer), context(context), sheet(sheet)
        {
        }
        void Visit(const Spreadsheet::DataView& view) override { CDataView(writer, context, sheet, view).Write(); }
        Writer& writer;
        CContext& context;
        std::uint16_t sheet;
    } visitor(writer, context, sheet);
    view.Accept(visitor);
}

class CWindow : public CElement {
public:
    // The window is taken as non-const because asking for its active sheet can change it.
    CWindow(Writer& writer, CContext& context, Spreadsheet::Window& window) : CElement(writer, context), m_window(window)
    {
    }
    const char* ElementName() const override { return "Window"; }
    void WriteAttributes() override
    {
        // Asking activates the first visible sheet of a window without one.
        if (const Spreadsheet::Sheet* sheet = m_window.ActiveSheet())
            m_parser.WriteAttribute("activeTab", sheet->SheetIndex());
        // These settings are written for a data file as well as for a book.
        m_parser.WriteAttribute("displayTabs", m_window.DisplayWorkbookTabs());
        m_parser.WriteAttribute("hScroll", m_window.DisplayHorizontalScrollBar());
        m_parser.WriteAttribute("vScroll", m_window.DisplayVerticalScrollBar());
        m_parser.WriteAttribute("tabSplit", m_window.TabSplit());
        m_parser.WriteAttribute("visible", m_window.Visible());
    }
    void WriteChildren() override
    {
        // A window without views writes no Views element. When all its views are passed over in
        // the loop below, the element is still written, but empty.
        if (m_window.Views().empty())
            return;
        // The map keeps its keys in ascending order.
        m_parser.WriteElement("Views", [] {}, [this] {
            for (const auto& [sheet, view] : m_window.Views()) {
                // A slot in the map can be null. In a data file a view that was not modified is
                // skipped too, while a book stores every view the map holds.
                if (!view || (m_context.dataFile && !view->IsModified()))
                    continue;
                // The map's key becomes the view's sheet attribute, which is what ties the view to
                // its sheet.
                WriteView(m_parser, m_context, sheet, *view);
            }
        });
    }

private:
    Spreadsheet::Window& m_window;
};

} // namespace windows_writer_detail

void WriteWindows(Writer& writer, CContext& context)
{
    Spreadsheet::Windows& windows = context.book.GetWindows();
    // A book without windows writes no Windows element.
    if (windows.Count() == 0)
        return;
    writer.WriteElement("Windows", [] {}, [&] {
        for (unsigned position = 0; position < windows.Count(); ++position)
            if (const auto window = windows.Item(position))
                windows_writer_detail::CWindow(writer, context, *window).Write();
    });
}

} // namespace XmlStorage::Save::Impl
