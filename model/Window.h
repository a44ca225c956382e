#pragma once
// A window onto a book: the active sheet, the sheets selected together, the
// display flags and state, and one view per sheet it has shown.

#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/MenuUpdater.h"
#include "model/View.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace Spreadsheet {

class Sheet;
class WindowServices;
namespace Print {
class Options;
}

class Window : public Object, public EventService::CReceiver, public Menu::Updater, public EventService::CSender {
public:
    enum State : std::int32_t { StateNormal = -4143, StateMinimized = -4140, StateMaximized = -4137 };

    // Listens to the book and to its sheets.
    explicit Window(WindowServices* book);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() override;

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Window>(); }
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    const Book* GetBook() const override;
    Book* GetBook() override;

    // Makes this the book's active window and the book the active book.
    virtual void Activate();
    // Asks the book's close questions when this is its last window.
    virtual void Close();
    // Closes with no question and no close procedure (a book whose load
    // failed): its frame still hears that it closed.
    void CloseUnasked();
    // A window on the same book with copies of this one's views and flags.
    virtual SharedPtr<Window> NewWindow();
    virtual void OnActivate(bool active);
    // Prints the active sheet; nothing without one.
    virtual void PrintOut(const Print::Options& options);
    // The view of the sheet, made on first request.
    virtual Spreadsheet::View* View(const Sheet* sheet);

    // The first visible sheet in tab order becomes active when none is.
    Sheet* ActiveSheet();
    void ActiveSheet(Sheet* sheet);
    // Sheet indexes, kept in ascending order; empty means the active sheet only.
    void SetSelectedSheets(std::span<const std::uint16_t> sheetIndexes);
    const std::vector<std::uint16_t>& SelectedSheets() const noexcept { return m_selected; }
    bool IsSelected(std::uint16_t sheetIndex) const;

    // The cells selected on the active sheet; the sheet view shows them.
    const _st_ref& Selection() const noexcept { return m_selection; }
    // Fires Window_SelectionChanged when the reference differs.
    void SetSelection(const _st_ref& reference);
    // The shape selected on the active sheet from code, or null; set
    // quietly, and dropped when another sheet becomes active.
    Object* SelectedShape() const noexcept { return m_selectedShape.Get(); }
    void SetSelectedShape(Object* shape) { m_selectedShape = SharedPtr<Object>(shape); }

    void SetDisplayHorizontalScrollBar(bool on);
    void SetDisplayWorkbookTabs(bool on);
    void SetDisplayVerticalScrollBar(bool on);
    void SetWindowState(std::int32_t state);
    void SetVisible(bool on);
    bool DisplayHorizontalScrollBar() const noexcept { return m_hScroll; }
    bool DisplayWorkbookTabs() const noexcept { return m_displayTabs; }
    bool DisplayVerticalScrollBar() const noexcept { return m_vScroll; }
    std::int32_t WindowState() const noexcept { return m_state; }
    bool Visible() const noexcept { return m_visible; }
    std::int32_t TabSplit() const noexcept { return m_tabSplit; }
    // The window's place on the screen in thousandths of an inch, the top
    // negated (y up), as its frame last reported it.
    std::int32_t Left() const noexcept { return m_left; }
    std::int32_t Top() const noexcept { return m_top; }
    std::int32_t Width() const noexcept { return m_width; }
    std::int32_t Height() const noexcept { return m_height; }
    void SetLeft(std::int32_t left) noexcept { m_left = left; }
    void SetTop(std::int32_t top) noexcept { m_top = top; }
    void SetWidth(std::int32_t width) noexcept { m_width = width; }
    void SetHeight(std::int32_t height) noexcept { m_height = height; }
    void SetTabSplit(std::int32_t split) noexcept { m_tabSplit = split; }

    WindowServices* Services() const noexcept { return m_book; }
    const std::map<std::uint16_t, SharedPtr<Spreadsheet::View>>& Views() const noexcept { return m_views; }

    void OnEventFired(const EventService::CEvent& event) override;

private:
    void FireSimple(EventService::EventId id);
    void SetFlag(bool& flag, bool on, EventService::EventId id);
    void OnSheetHidden(Sheet& sheet);
    void OnSheetRemoving(Sheet& sheet);

    Sheet* m_activeSheet = nullptr;
    bool m_hScroll = true;
    bool m_displayTabs = true;
    bool m_vScroll = true;
    WindowServices* m_book; // not counted: the book owns its windows
    std::vector<std::uint16_t> m_selected;
    _st_ref m_selection;
    SharedPtr<Object> m_selectedShape;
    std::int32_t m_tabSplit = -1;
    std::int32_t m_state = StateNormal;
    std::map<std::uint16_t, SharedPtr<Spreadsheet::View>> m_views;
    bool m_visible = true;
    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

} // namespace Spreadsheet
