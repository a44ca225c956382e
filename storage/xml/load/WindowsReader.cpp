/*
 * Reads the Window elements of a book and sets what they hold on the model's windows, views and
 * panes. Each nested element has its own reader: a reader's OnChild picks a child by name, builds
 * the child's reader on the stack and runs it through the parser's ReadElement. Control so passes
 * from the window to its views, then to a pane, its layout and its ranges. Most values go straight
 * to the model as they are met, while ranges and selections gather in their reader and are taken
 * once ReadElement has returned. Names that a reader does not know are passed over.
 */
#include "storage/xml/load/WindowsReader.h"

#include "foundation/NumberText.h"

#include "foundation/Cast.h"
#include "model/Book.h"
#include "model/DataView.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/SheetViews.h"

namespace XmlStorage::Load {

namespace windows_reader_detail {

using Spreadsheet::Vba::Controls::DatasheetLayout;

// b, l, r and t of a range element; a missing one stays none.
class CRange : public CObject {
public:
    using CObject::CObject;
    // With t="2" l="1" b="5" r="3" the range runs from row 2, column 1 to row 5, column 3. The
    // attributes may come in any order, since each fills a field of its own.
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // The single-letter names are matched exactly.
        const std::string_view key = name.View();
        if (key == "b")
            range.last.row = value.ToInt();
        else if (key == "l")
            range.first.column = value.ToInt();
        else if (key == "r")
            range.last.column = value.ToInt();
        else if (key == "t")
            range.first.row = value.ToInt();
    }

    _st_range range;
};

_st_range ReadRange(Parser& parser)
{
    // The reader lives only for this call, so the range is handed back by value.
    CRange reader(parser);
    parser.ReadElement(reader);
    return reader.range;
}

class CSelection : public CObject {
public:
    using CObject::CObject;
    void OnChild(Utils::CStringRef name) override
    {
        // Areas are added in document order; a selection without any leaves the list empty.
        if (name.View() == "a")
            selection.ranges.push_back(ReadRange(m_parser));
    }

    // Filled while the element is read and passed on by CDataLayout in one piece afterwards.
    Spreadsheet::Vba::Controls::RangeList selection;
};

class CDataLayout : public CObject {
public:
    CDataLayout(Parser& parser, DatasheetLayout& layout) : CObject(parser), m_layout(layout) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // Here l and t are the first column and row shown, not the edges of a range as in CRange.
        if (name.View() == "l")
            m_layout.SetLeftColumn(value.ToInt());
        else if (name.View() == "t")
            m_layout.SetTopRow(value.ToInt());
    }
    void OnChild(Utils::CStringRef name) override
    {
        // The selection is set only after the whole element was read, so the layout gets one
        // complete list and not one call per area.
        if (name.EqualsNoCase("Selection")) {
            CSelection reader(m_parser);
            m_parser.ReadElement(reader);
            m_layout.SetSelection(reader.selection);
        } else if (name.EqualsNoCase("ActiveCell")) {
            m_layout.activeCell = ReadRange(m_parser);
        } else if (name.EqualsNoCase("FocusCell")) {
            m_layout.focusCell = ReadRange(m_parser);
        }
    }

private:
    // Not owned: the layout belongs to the pane and must outlive this reader, which CPane uses
    // only within one call.
    DatasheetLayout& m_layout;
};

// LB, LT, RB or RT: only a worksheet layout takes its DataLayout.
class CPane : public CObject {
public:
    CPane(Parser& parser, Spreadsheet::Object* pane) : CObject(parser), m_pane(pane) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("DataLayout"))
            return;
        // The pane is known only by its base type, so the cast decides; a pane of another kind
        // gives null and its DataLayout is left unread.
        if (auto* layout = Spreadsheet::Cast::To<DatasheetLayout>(m_pane)) {
            CDataLayout reader(m_parser, *layout);
            m_parser.ReadElement(reader);
        }
    }

private:
    Spreadsheet::Object* m_pane;
};

// A WorksheetView: sheet comes first and finds the view; without a view
// every other attribute and every pane is passed over.
class CDataView : public CObject {
public:
    CDataView(Parser& parser, CContext& context, Spreadsheet::Window& window)
        : CObject(parser), m_context(context), m_window(window)
    {
    }

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("sheet")) {
            // Both pointers are cleared first, so that a sheet that is not found cannot leave the
            // view of an earlier one in place.
            m_view = nullptr;
            m_dataView = nullptr;
            // The number is a position counted from 0: sheet="2" takes the third sheet. The book's
            // sheets must therefore exist before its windows are read.
            if (Spreadsheet::Sheet* sheet = m_context.book.GetSheets().Item(value.ToUShort())) {
                m_view = m_window.View(sheet);
                // The same view by its worksheet type, null for the view of another sheet kind;
                // such a view still takes zoom and the splits.
                m_dataView = Spreadsheet::Cast::To<Spreadsheet::DataView>(m_view);
            }
            return;
        }
        if (!m_view)
            return;
        if (name.EqualsNoCase("zoom"))
            m_view->SetZoom(Utils::StringToDouble(value.View()));
        else if (name.EqualsNoCase("splitX"))
            m_view->SetSplitX(value.ToInt());
        else if (name.EqualsNoCase("splitY"))
            m_view->SetSplitY(value.ToInt());
        else if (m_dataView)
            OnDataViewAttribute(name, value);
    }

    void OnChild(Utils::CStringRef name) override
    {
        // Attributes come before children in XML, so by now the sheet attribute has either found
        // the view or left it null.
        if (!m_view)
            return;
        using Position = Spreadsheet::View::PanePosition;
        // Has no start value: each known name sets it, and an unknown one returns before it is
        // used.
        Position position;
        if (name.EqualsNoCase("LB"))
            position = Spreadsheet::View::LeftBottom;
        else if (name.EqualsNoCase("LT"))
            position = Spreadsheet::View::LeftTop;
        else if (name.EqualsNoCase("RB"))
            position = Spreadsheet::View::RightBottom;
        else if (name.EqualsNoCase("RT"))
            position = Spreadsheet::View::RightTop;
        else
            return;
        CPane reader(m_parser, m_view->Pane(position).Get());
        m_parser.ReadElement(reader);
    }

private:
    void OnDataViewAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        // Reached only with m_dataView set, so the pointer is not tested again.
        if (name.EqualsNoCase("gridLines"))
            m_dataView->SetDisplayGridlines(value.ToBool());
        else if (name.EqualsNoCase("headers"))
            m_dataView->SetDisplayHeadings(value.ToBool());
        else if (name.EqualsNoCase("hideSelection"))
            m_dataView->hideSelection = value.ToBool();
        else if (name.EqualsNoCase("frozenColumns"))
            m_dataView->SetFrozenColumns(value.ToInt());
        else if (name.EqualsNoCase("frozenRows"))
            m_dataView->SetFrozenRows(value.ToInt());
        else if (name.EqualsNoCase("rowHeight"))
            m_dataView->SetRowHeight(Utils::StringToDouble(value.View()));
        else if (name.EqualsNoCase("zeros"))
            m_dataView->zeros = value.ToBool();
    }

    CContext& m_context;
    Spreadsheet::Window& m_window;
    // Null until a sheet attribute finds a view; the attributes and panes that follow test it.
    Spreadsheet::View* m_view = nullptr;
    Spreadsheet::DataView* m_dataView = nullptr;
};

class CViews : public CObject {
public:
    CViews(Parser& parser, CContext& context, Spreadsheet::Window& window)
        : CObject(parser), m_context(context), m_window(window)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("WorksheetView"))
            return;
        // A new reader for each view, so no sheet or view carries over from the element before.
        CDataView reader(m_parser, m_context, m_window);
        m_parser.ReadElement(reader);
    }

private:
    CContext& m_context;
    Spreadsheet::Window& m_window;
};

class CWindow : public CObject {
public:
    CWindow(Parser& parser, CContext& context, Spreadsheet::Window& window)
        : CObject(parser), m_context(context), m_window(window)
    {
    }
    // Each attribute acts on its own. One that is missing leaves the window's value as it was,
    // which for a data file is the value the book already had.
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("activeTab")) {
            // A position without a sheet leaves the active sheet unchanged.
            if (Spreadsheet::Sheet* sheet = m_context.book.GetSheets().Item(value.ToUShort()))
                m_window.ActiveSheet(sheet);
        } else if (name.EqualsNoCase("displayTabs")) {
            m_window.SetDisplayWorkbookTabs(value.ToBool());
        } else if (name.EqualsNoCase("hScroll")) {
            m_window.SetDisplayHorizontalScrollBar(value.ToBool());
        } else if (name.EqualsNoCase("vScroll")) {
            m_window.SetDisplayVerticalScrollBar(value.ToBool());
        } else if (name.EqualsNoCase("tabSplit")) {
            m_window.SetTabSplit(value.ToInt());
        } else if (name.EqualsNoCase("visible")) {
            m_window.SetVisible(value.ToBool());
        }
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Views"))
            return;
        CViews reader(m_parser, m_context, m_window);
        m_parser.ReadElement(reader);
    }

private:
    CContext& m_context;
    Spreadsheet::Window& m_window;
};

// A book gets a new window; a data file changes the book's first one.
Spreadsheet::Window& TargetWindow(CContext& context)
{
    Spreadsheet::Windows& windows = context.book.GetWindows();
    // The first entry itself may be null, so it is tested besides the count. A data file for a
    // book without windows falls through and creates one; its next Window element then finds that
    // window here.
    if (context.dataFile && windows.Count() != 0 && windows.Item(0))
        return *windows.Item(0);
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    // For a trial, the qualified name calls Factory's own CreateWindow even if the current factory
    // overrides it; otherwise the usual virtual choice applies.
    Spreadsheet::SharedPtr<Spreadsheet::Window> window =
        context.trial ? factory.Spreadsheet::Factory::CreateWindow(context.book) : factory.CreateWindow(context.book);
    // The local pointer ends with this function, so the returned reference relies on the list to
    // keep the window alive.
    windows.Add(window);
    return *window;
}

// The views a book defines are its own state, not changes of the user's.
void ClearViewMarks(Spreadsheet::Window& window)
{
    // The entries are pairs of index and view, and a view may be null.
    for (const auto& [index, view] : window.Views())
        if (view)
            view->SetModified(false);
}

} // namespace windows_reader_detail

void CWindowsReader::OnChild(Utils::CStringRef name)
{
    using namespace windows_reader_detail;
    if (!name.EqualsNoCase("Window"))
        return;
    Spreadsheet::Window& window = TargetWindow(m_context);
    CWindow reader(m_parser, m_context, window);
    m_parser.ReadElement(reader);
    // Done after the read, because the readers have just set values on these same views; clearing
    // earlier would miss marks made by that. The views changed by a data file keep their marks.
    if (!m_context.dataFile)
        ClearViewMarks(window);
}

} // namespace XmlStorage::Load
