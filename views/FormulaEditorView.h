#pragma once
// The windowless formula editor: shows the text of its FormulaEditor model
// as lexems on wrapped lines, colours the references while highlighting is
// on, draws the selection and a blinking caret, and edits the text with keys,
// mouse and clipboard. The formula bar shows one; the grid shows another over
// the edited cell, and the formula bar site keeps both showing one text.
//
// The caret and the selection are kept here, beside the model's text: the
// site reads and resets them through the view.

#include "views/FormulaLexems.h"

#include "controls/ControlEvents.h"
#include "controls/ControlVba.h"
#include "drawing/TextFont.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet::Vba::Controls {
class FormulaEditor;
}

namespace FormulaEditor {

// The formula part of an editor: its references, its lines of lexems and
// whether references are drawn in their colours.
class CControl {
public:
    virtual ~CControl();
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CControl>(); }

    virtual void OnHighlightingChanged() {}
    bool Highlighting() const { return m_highlighting; }
    void SetHighlighting(bool on);

    std::deque<_st_ref> references;
    std::vector<std::vector<CLexem>> lines;

private:
    bool m_highlighting = false;
};

} // namespace FormulaEditor

namespace VirtualControls {

namespace Events::FormulaEditor {
// After a layout in which a line wrapped or is wider than the editor.
inline const EventService::EventType TextDoesNotFitId;
// After every layout.
inline const EventService::EventType TextLaidOutId;
} // namespace Events::FormulaEditor

class CFormulaEditor : public CControlVba, public FormulaEditor::CControl {
public:
    explicit CFormulaEditor(Spreadsheet::Vba::Controls::FormulaEditor* model);
    ~CFormulaEditor() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CFormulaEditor>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    Spreadsheet::Vba::Controls::FormulaEditor* Editor() const { return m_editor; }
    const std::u16string& Text() const;
    std::uint32_t Caret() const { return m_caret; }
    std::uint32_t SelectionStart() const { return m_selStart; }
    std::uint32_t SelectionEnd() const { return m_selEnd; }
    bool HasSelection() const { return m_selStart != m_selEnd; }
    // Positions are taken into the text.
    void SetCaret(std::uint32_t caret, std::uint32_t start, std::uint32_t end);
    // True while this editor is the active editor of a cell edit.
    bool IsEditing() const { return m_editing; }
    void SetEditing(bool editing) { m_editing = editing; }
    int LineHeight() const { return m_lineHeight; }
    bool CaretPhase() const { return m_caretPhase; }
    bool CaretDrawn() const { return m_caretDrawn; }

    // Layout. Only lexems that a change made are measured: the others keep
    // the widths of the last layout, so a key costs the same however long
    // the text already is.
    void MeasureLineHeight();
    void LayoutText();
    // The next layout of the same text for the same cell takes the source's
    // lexems instead of cutting the text again (the site keeps two editors
    // showing one text).
    void TakeLexemsOf(const CFormulaEditor& source);
    // Characters measured on screen so far; lets tests bound a key's work.
    std::uint64_t MeasuredCharacters() const { return m_measuredCharacters; }
    virtual void OnTextLaidOut();
    void ScrollToLine(std::uint32_t line);
    // (line, offset in the line) of a text position; (0, 0) without lines.
    std::pair<std::uint32_t, std::uint32_t> LineOf(std::uint32_t position) const;
    std::uint32_t PositionOf(std::uint32_t line, std::uint32_t offset) const;
    // The lexem containing the position, or null.
    const FormulaEditor::CLexem* LexemAt(std::uint32_t position) const;
    // The text position under a point (control coordinates, y up).
    std::uint32_t HitTest(CPoint point);

    // Edits; each ends with the model's SetText.
    void ReplaceSelection(const std::u16string& text);
    bool DeleteForward();
    void CopySelection(bool cut);
    void Paste();
    void SelectAll();

    // CControl.
    void OnEventFired(const EventService::CEvent& event) override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnTimer(bool firstTimer) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonDblClk(CPoint point) override;
    bool HandlesDoubleClick() override { return true; }
    void OnLButtonUp(CPoint point) override;
    void OnRButtonDown(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnChar(char16_t character, unsigned repeat, unsigned flags) override;
    std::uint32_t GetCursor(CPoint) override { return 32513; }
    std::u16string GetPopupMenu() override { return u"TextBox"; }
    void OnAttach() override;
    void OnSizeChanged() override;
    void OnHighlightingChanged() override;
    // IPopupMenuOwner.
    void OnCommand(const std::u16string& tag) override;
    void UpdateCommand(Spreadsheet::Menu::Control* control) override;

private:
    void SetModelText(const std::u16string& text);
    void CutIntoLexems(const std::u16string& text);
    void MeasureNewLexems();
    void WrapLexems();
    void ClampPositions();
    std::uint32_t SkipLineFeedsForward(std::uint32_t q) const;
    std::uint32_t SkipLineFeedsBackward(std::uint32_t q) const;
    void MoveCaret(unsigned key);
    void ExtendSelectionByKey(unsigned key);
    void ExtendSelectionTo(std::uint32_t position);
    void ClipboardShortcut(unsigned key);
    void ShowCaret();
    std::uint32_t ReferenceColour(std::uint32_t index) const;

    Spreadsheet::Vba::Controls::FormulaEditor* m_editor;
    bool m_caretPhase = false;
    bool m_caretDrawn = false;
    bool m_editing = false;
    int m_lineHeight = 0;
    std::uint32_t m_caret = 0;
    std::uint32_t m_selStart = 0;
    std::uint32_t m_selEnd = 0;
    TextDrawingUtils::CTextFont m_font;

    // A text cut into lexems for one cell of one book; shared by the two
    // editors the site keeps showing one text.
    struct CCutText {
        std::u16string text;
        _st_ref origin;
        const Spreadsheet::Book* book = nullptr;
        std::vector<FormulaEditor::CLexem> lexems;
        std::deque<_st_ref> references;

        bool Matches(const std::u16string& t, const _st_ref& o, const Spreadsheet::Book* b) const
        {
            return book && book == b && origin == o && text == t;
        }
    };
    std::shared_ptr<const CCutText> m_cut;
    std::shared_ptr<const CCutText> m_offered;
    // The width of each lexem of the cut in this editor's font.
    std::vector<std::int32_t> m_widths;
    bool m_widthsValid = false;
    std::uint64_t m_measuredCharacters = 0;
};

} // namespace VirtualControls
