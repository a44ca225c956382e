#pragma once
// The editable text field. The model owns the text; the view keeps a
// display copy (stars for a password), the caret, the selection and the
// laid-out row of visible characters, and writes every edit back to the
// model, whose text-changed event brings the view up to date again. A
// multi-line field keeps its text as lines split at CR LF.

#include "controls/ControlVba.h"
#include "drawing/TextFont.h"

#include <compare>
#include <cstdint>
#include <deque>
#include <string>

namespace Spreadsheet::Vba::Controls {
class TextBox;
}

namespace VirtualControls {

class CTextBox : public CControlVba {
public:
    struct Position {
        std::uint32_t line = 0;
        std::uint32_t column = 0;
        auto operator<=>(const Position&) const = default;
    };
    struct Glyph {
        char16_t character = 0;
        std::int32_t x = 0;
        std::int32_t width = 0;
    };
    struct Line {
        std::u16string text;
        std::uint32_t start = 0;
    };

    explicit CTextBox(Spreadsheet::Vba::Controls::TextBox* model);
    ~CTextBox() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CTextBox>(); }
    const void* Cast(unsigned typeId) const override
    {
        return typeId == TypeId() ? this : CControlVba::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : CControlVba::Cast(typeId); }

    virtual void OnTextRefreshed() {}
    virtual void RefreshText();

    void OnEventFired(const EventService::CEvent& event) override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    bool PaintsItsWholeArea() override;
    void OnTimer(bool firstTimer) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnRButtonDown(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnChar(char16_t character, unsigned repeat, unsigned flags) override;
    void SetFocused(bool focused, CControl* other) override;
    bool WantsReturn() override;
    std::uint32_t GetCursor(CPoint point) override { (void)point; return 32513; }
    std::u16string GetPopupMenu() override;
    void OnAttach() override;
    void OnSizeChanged() override;
    void OnCommand(const std::u16string& tag) override;
    void UpdateCommand(Spreadsheet::Menu::Control* control) override;

    // Edits and commands, as the keys and the menu reach them.
    void Copy();
    void Cut();
    void Paste();
    void SelectAll();
    void ReplaceSelection(const std::u16string& text);

    const std::u16string& DisplayText() const { return m_display; }
    Position Caret() const { return m_caret; }
    Position SelectionStart() const { return m_selStart; }
    Position SelectionEnd() const { return m_selEnd; }
    std::uint32_t FirstVisibleColumn() const { return m_firstVisible; }
    std::uint32_t FirstVisibleLine() const { return m_firstLine; }
    const std::deque<Glyph>& Glyphs() const { return m_glyphs; }
    const std::deque<Line>& Lines() const { return m_lines; }
    bool CaretVisiblePhase() const { return m_phase != 0; }
    CRect TextRect();
    // The position under a point of the field.
    Position HitTest(CPoint point);
    // The caret's rectangle as painted.
    CRect CaretRect();

private:
    bool MultiLine() const;
    bool Locked() const;
    bool PaintLocked();
    std::uint8_t Alignment() const;
    bool HasSelection() const { return m_selStart != m_selEnd; }
    void LayoutGlyphs();
    void LayoutLines();
    bool ScrollToCaret();
    void KeepCaretLineVisible();
    void UpdateLineScrollbar();
    int VisibleRows();
    int LineHeight();
    std::uint32_t HitColumn(int x);
    std::uint32_t LineOffset(const Position& p) const;
    Position EndOfText() const;
    std::uint32_t PreviousWord(std::uint32_t column) const;
    std::uint32_t NextWord(std::uint32_t column) const;
    bool ClipboardShortcut(unsigned key);
    void CollapseTo(Position p);
    void ShowMenu(CPoint point);
    void PaintSingleLine(DrawingLib::IDeviceContext& dc, const CRect& text);
    void PaintLines(DrawingLib::IDeviceContext& dc, const CRect& text);

    Spreadsheet::Vba::Controls::TextBox* m_box;
    std::u16string m_display;
    Position m_caret;
    std::uint8_t m_phase = 1;
    Position m_selStart;
    Position m_selEnd;
    std::uint32_t m_firstVisible = 0;
    std::deque<Glyph> m_glyphs;
    std::deque<Line> m_lines;
    std::uint32_t m_firstLine = 0;
    TextDrawingUtils::CTextFont m_font;
};

} // namespace VirtualControls
