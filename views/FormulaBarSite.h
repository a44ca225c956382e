#pragma once
// The controller of cell editing. It shows the active cell's content in the
// formula bar's editor, starts editing when the user types into the grid,
// presses F2 or clicks into the bar, keeps the bar and the in-place editor
// over the cell showing one text, writes the text into the cell on Enter
// (as an array formula on Ctrl+Shift+Enter) or Tab, and cancels on Escape.
// While a formula is edited the grid's selection can supply references
// (point mode) and F4 cycles a reference's absolute forms.
//
// The main frame owns one site for the run and hands it the bar editor, the
// active window and grid view, and the form host whose key and mouse
// queries the site answers before any control sees them.

#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <string>

namespace Spreadsheet {
class Book;
class Window;
namespace Vba::Controls {
class FormulaEditor;
}
} // namespace Spreadsheet

namespace VirtualForm {
class CFormImpl;
}

namespace VirtualControls {
class CControl;
class CDatasheetView;
class CFormulaEditor;
} // namespace VirtualControls

namespace FormulaEditor {

class CFormulaBarSite : public EventService::CReceiver {
public:
    CFormulaBarSite();
    ~CFormulaBarSite() override;
    CFormulaBarSite(const CFormulaBarSite&) = delete;
    CFormulaBarSite& operator=(const CFormulaBarSite&) = delete;

    void OnEventFired(const EventService::CEvent& event) override;
    void OnEventQuery(EventService::CEvent& event) override;

    // Set by the frame.
    void SetBook(Spreadsheet::Book* book);
    void SetFormHost(VirtualForm::CFormImpl* form);
    void SetBarEditor(VirtualControls::CFormulaEditor* editor);
    void SetSheetView(VirtualControls::CDatasheetView* view);
    void SetWindow(Spreadsheet::Window* window);
    void RefreshCell();

    // The text the bar shows for the cell; with strip, an array member's
    // braces are left out, as every editing path wants it.
    std::u16string GetEditText(const _st_ref& reference, bool strip);
    void UpdateEditorText();
    void BeginEditing(const _st_ref& reference, bool enterMode);
    void EndEditing() { BeginEditing(_st_ref(), false); }
    bool CommitEditing(bool array);
    void CancelEditing();
    void UpdateBarEditorState();
    void DisplayInplaceEditor();
    void PlaceInplaceEditor(const _st_range& range);
    void HideInplaceEditor();
    void GrowInplaceEditor();
    void ShowReferenceHighlights();
    bool IsAtReferencePosition();
    void CycleReferenceAbsolute();

    bool IsEditing() const;
    bool IsEnterMode() const { return m_enterMode; }
    bool IsPointMode() const { return m_pointMode; }
    const _st_ref& EditedCell() const { return m_editedCell; }
    const _st_range& InplaceRange() const { return m_inplaceRange; }
    Spreadsheet::Vba::Controls::FormulaEditor* InplaceModel() const { return m_inplaceModel.Get(); }
    VirtualControls::CFormulaEditor* InplaceView() const { return m_inplaceView; }
    VirtualControls::CFormulaEditor* BarEditor() const { return m_barEditor; }
    VirtualControls::CDatasheetView* SheetView() const { return m_gridView; }
    // The editor that has the edit: one of the two the site holds, never a
    // control of its own, so an editor removed from the frame is no longer it.
    VirtualControls::CFormulaEditor* ActiveEditor() const
    {
        return m_activeSide == ActiveSide::Bar ? m_barEditor : m_activeSide == ActiveSide::Inplace ? m_inplaceView : nullptr;
    }

private:
    Spreadsheet::Book* Book() const;
    bool ShowsWorksheet() const;
    enum class ActiveSide : std::uint8_t { None, Bar, Inplace };
    void Deactivate(VirtualControls::CFormulaEditor* editor);
    // Before the site lets go of one of its editors: it stops being active.
    void LeaveEditor(ActiveSide side);
    void SelectInGrid(const _st_ref& reference);
    // What the bar shows and an entry goes to: the grid's selection, whose
    // first cell takes the entry; or, when the active cell stands inside the
    // selection away from its first cell (Tab walked there), that cell.
    _st_ref EditedRef() const;
    void ResetCarets();
    void OnEditorFocusGained(VirtualControls::CControl* control);
    void OnFocusLost(VirtualControls::CControl* lost, VirtualControls::CControl* gained);
    void OnSelectionChanged();
    void InsertReference(const _st_ref& reference);
    bool OnKeyQuery(VirtualControls::CControl* control, unsigned key);
    void MoveSideways(bool left);
    void WatchLayout(const EventService::CSender* layout);
    bool HoldsFormula(const _st_ref& reference) const;
    bool OnMouseQuery(VirtualControls::CControl* control);
    bool IsEditor(const VirtualControls::CControl* control) const;
    std::u16string ReferenceText(const _st_ref& reference) const;

    Spreadsheet::Book* m_book = nullptr;
    VirtualControls::CFormulaEditor* m_barEditor = nullptr;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor> m_inplaceModel;
    VirtualControls::CFormulaEditor* m_inplaceView = nullptr;
    ActiveSide m_activeSide = ActiveSide::None;
    bool m_enterMode = false;
    VirtualControls::CDatasheetView* m_gridView = nullptr;
    Spreadsheet::Window* m_window = nullptr;
    _st_ref m_editedCell;
    _st_range m_inplaceRange;
    bool m_pointMode = false;
    bool m_committing = false;
    VirtualForm::CFormImpl* m_form = nullptr;
    const EventService::CSender* m_layoutSender = nullptr;
};

} // namespace FormulaEditor
