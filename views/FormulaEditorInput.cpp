// Keys, mouse, clipboard and the context menu of the formula editor.
#include "views/FormulaEditorView.h"

#include "controls/Form.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "foundation/Clipboard.h"
#include "model/MenuCommands.h"
#include "model/MenuControl.h"
#include "model/vba/BarControls.h"
#include "model/vba/ScrollControls.h"

#include <algorithm>
#include <string_view>

namespace {

// Quotes, dots, ! and $ are not in the set, so Ctrl with an arrow key crosses Sheet1!$A$1 as a
// single word.
bool IsEditorWordDelimiter(char16_t c)
{
    return std::u16string_view(u"()<>+-*/\r\n\\ %~=,;{}:").find(c) != std::u16string_view::npos;
}

// Windows virtual key codes. OnKeyDown recognises the caret keys by one range test from kEditorEnd
// to kEditorDown, which relies on these six codes being consecutive.
constexpr unsigned kEditorEnd = 0x23, kEditorHome = 0x24, kEditorLeft = 0x25;
constexpr unsigned kEditorUp = 0x26, kEditorRight = 0x27, kEditorDown = 0x28;
constexpr unsigned kEditorDelete = 0x2E, kEditorInsert = 0x2D, kEditorBackspace = 8;

} // namespace

namespace VirtualControls {

void CFormulaEditor::SetModelText(const std::u16string& text)
{
    if (m_editor)
        m_editor->SetText(text);
}

// Forces the visible phase, so a caret that just moved shows at once instead of staying blank
// until the timer flips it.
void CFormulaEditor::ShowCaret()
{
    m_caretPhase = true;
    Invalidate();
}

// Collapses selection and caret to the old selection start, so the caret is left before the
// inserted text and OnChar steps past its character itself. An empty string makes this a plain
// delete. Positions are settled before SetModelText because the layout that answers a text change
// clamps them and scrolls to the caret.
void CFormulaEditor::ReplaceSelection(const std::u16string& inserted)
{
    std::u16string text = Text();
    const std::uint32_t oldStart = m_selStart;
    text.erase(m_selStart, m_selEnd - m_selStart);
    m_selEnd = m_selStart;
    if (m_caret != oldStart)
        m_caret = m_selStart;
    text.insert(m_selStart, inserted);
    if (m_caret != oldStart)
        m_caret = m_selStart + static_cast<std::uint32_t>(inserted.size());
    SetModelText(text);
}

// Removes the selection, or with none the single character at m_selStart, and returns whether
// there was anything to remove, so that callers repaint only then. Backspace and cut rely on both
// cases.
bool CFormulaEditor::DeleteForward()
{
    std::u16string text = Text();
    if (m_selStart != m_selEnd) {
        text.erase(m_selStart, m_selEnd - m_selStart);
        m_caret = m_selEnd = m_selStart;
        SetModelText(text);
        return true;
    }
    if (m_selStart < text.size()) {
        text.erase(m_selStart, 1);
        SetModelText(text);
        return true;
    }
    return false;
}

void CFormulaEditor::CopySelection(bool cut)
{
    if (m_selStart == m_selEnd)
        return;
    Utils::SetClipboardText(std::u16string_view(Text()).substr(m_selStart, m_selEnd - m_selStart));
    if (cut && DeleteForward())
        Invalidate();
}

void CFormulaEditor::Paste()
{
    const std::u16string t = Utils::GetClipboardText();
    // With no text to paste the selection must survive, and ReplaceSelection would erase it.
    if (t.empty())
        return;
    ReplaceSelection(t);
    Invalidate();
}

void CFormulaEditor::SelectAll()
{
    m_selStart = 0;
    m_selEnd = static_cast<std::uint32_t>(Text().size());
    m_caret = m_selEnd;
    Invalidate();
}

// Letters are matched in both cases because OnKeyDown passes key codes here and OnChar passes
// characters. Ctrl+Insert is tested ahead of Shift+Insert, so holding both modifiers copies.
void CFormulaEditor::ClipboardShortcut(unsigned key)
{
    const bool ctrl = IsCtrlDown();
    const bool shift = IsShiftDown();
    if (ctrl && (key == 'c' || key == 'C' || key == kEditorInsert))
        CopySelection(false);
    else if (ctrl && (key == 'x' || key == 'X' || key == kEditorDelete))
        CopySelection(true);
    else if ((ctrl && (key == 'v' || key == 'V')) || (shift && key == kEditorInsert))
        Paste();
    else if (ctrl && (key == 'a' || key == 'A'))
        SelectAll();
}

// Moves the caret alone and leaves the selection to the callers, which compare the caret before
// and after. With Ctrl in =SUM(A1, Right goes from 1 over SUM and the bracket to 5, and Left goes
// from 5 back to 1.
void CFormulaEditor::MoveCaret(unsigned key)
{
    const std::u16string& t = Text();
    const auto length = static_cast<std::uint32_t>(t.size());
    std::uint32_t c = m_caret;
    const bool ctrl = IsCtrlDown();
    switch (key) {
    case kEditorRight:
        if (c >= length)
            return;
        if (ctrl) {
            while (c < length && !IsEditorWordDelimiter(t[c]))
                ++c;
            while (c < length && IsEditorWordDelimiter(t[c]))
                ++c;
        } else {
            ++c;
        }
        // A line break is "\r\n", so the caret moves on over the feed instead of stopping between
        // the two characters when more text follows.
        c = SkipLineFeedsForward(c);
        break;
    case kEditorLeft:
        if (c == 0)
            return;
        if (ctrl) {
            while (c > 0 && IsEditorWordDelimiter(t[c - 1]))
                --c;
            while (c > 0 && !IsEditorWordDelimiter(t[c - 1]))
                --c;
        } else {
            --c;
        }
        c = SkipLineFeedsBackward(c);
        break;
    case kEditorUp: {
        // The column is carried as a count of characters from the line's start, not in pixels, and
        // PositionOf limits it on a shorter line.
        const auto [line, offset] = LineOf(c);
        if (line > 0)
            c = SkipLineFeedsBackward(PositionOf(line - 1, offset));
        break;
    }
    case kEditorDown: {
        const auto [line, offset] = LineOf(c);
        if (line + 1 < lines.size())
            c = SkipLineFeedsForward(PositionOf(line + 1, offset));
        break;
    }
    case kEditorHome:
        c = PositionOf(LineOf(c).first, 0);
        break;
    case kEditorEnd: {
        const std::uint32_t line = LineOf(c).first;
        if (line >= lines.size() || lines[line].empty())
            break;
        const auto& l = lines[line];
        c = PositionOf(line, l.back().End() - l.front().start - 1);
        if (c < length && t[c] == u'\n')
            c = SkipLineFeedsBackward(c);
        else
            ++c;
        break;
    }
    default:
        return;
    }
    m_caret = std::min(c, length);
}

// The end of the selection away from the caret is the anchor, and the new range runs between it
// and the moved caret. With 2 to 5 selected and the caret at 5, Shift+Home to 0 keeps 2 fixed and
// gives 0 to 2.
void CFormulaEditor::ExtendSelectionByKey(unsigned key)
{
    const std::uint32_t c0 = m_caret;
    const std::uint32_t e0 = m_selEnd;
    MoveCaret(key);
    if (m_caret == c0)
        return;
    if (c0 == e0) {
        const std::uint32_t anchor = m_selStart;
        m_selStart = std::min(anchor, m_caret);
        m_selEnd = std::max(anchor, m_caret);
    } else {
        const std::uint32_t anchor = m_selEnd;
        m_selStart = std::min(m_caret, anchor);
        m_selEnd = std::max(m_caret, anchor);
    }
    ScrollToLine(LineOf(m_caret).first);
    ShowCaret();
}

void CFormulaEditor::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    CControlVba::OnKeyDown(key, repeat, flags);
    if (!m_editor)
        return;
    for (unsigned n = 0; n < std::max(repeat, 1u); ++n) {
        // Handled ahead of the Locked test, so the caret can still move and select in a locked
        // editor.
        if (key >= kEditorEnd && key <= kEditorDown) {
            if (IsShiftDown()) {
                ExtendSelectionByKey(key);
            } else {
                const std::uint32_t old = m_caret;
                MoveCaret(key);
                // A key that cannot move the caret keeps the selection: after SelectAll, Right
                // changes nothing.
                if (m_caret != old) {
                    m_selStart = m_selEnd = m_caret;
                    ScrollToLine(LineOf(m_caret).first);
                    ShowCaret();
                }
            }
        } else if (m_editor->Locked()) {
            ClipboardShortcut(key);
        } else if (key == kEditorDelete && !IsCtrlDown()) {
            if (DeleteForward())
                Invalidate();
        } else if (key == kEditorBackspace) {
            if (m_selStart != m_selEnd) {
                ReplaceSelection({});
            } else if (m_selStart > 0) {
                // All three positions step back together, so DeleteForward sees no selection and
                // removes the character that stood before the caret.
                m_caret = m_selEnd = --m_selStart;
                if (DeleteForward())
                    Invalidate();
            }
        } else {
            ClipboardShortcut(key);
        }
    }
}

void CFormulaEditor::OnChar(char16_t character, unsigned, unsigned)
{
    if (!m_editor || m_editor->Locked())
        return;
    if (IsCtrlDown()) {
        ClipboardShortcut(character);
        return;
    }
    // Backspace, Tab and Escape act as keys. So does Return: it commits, or
    // stays in the editor when the commit is refused, and its character
    // following the press must not end up in the text (a line break is
    // "\r\n", never a lone carriage return).
    if (character == 8 || character == 9 || character == 13 || character == 27)
        return;
    ReplaceSelection(std::u16string(1, character));
    m_selStart = std::min<std::uint32_t>(m_selStart + 1, static_cast<std::uint32_t>(Text().size()));
    m_selEnd = m_caret = m_selStart;
    ShowCaret();
}

// Turns a point into a text position. y grows negative downwards, so the row is -y divided by the
// line height, plus the lines scrolled off. Below the last line the answer is the end of the text;
// without a line height or scrollbar it is 0.
std::uint32_t CFormulaEditor::HitTest(CPoint point)
{
    Spreadsheet::Vba::Controls::Scrollbar* bar = m_editor ? m_editor->VerticalBar() : nullptr;
    if (m_lineHeight <= 0 || !bar)
        return 0;
    const auto length = static_cast<std::uint32_t>(Text().size());
    const int row = std::max(0, -point.y) / m_lineHeight;
    const std::uint32_t line = static_cast<std::uint32_t>(row) + bar->ScrollValue();
    if (line >= lines.size())
        return length;
    // Must equal kEditorMargin, where wrapping and painting start a line, or clicks land beside
    // the character aimed at.
    int x = 40;
    const auto& l = lines[line];
    for (const FormulaEditor::CLexem& lexem : l) {
        const int w = lexem.width;
        // Shifts the point right by five eighths of an average character, so a click beyond about
        // three eighths of a character lands after it. With characters 80 wide m is 50: a click 20
        // into the first gives 70 and stays before it, one 40 in gives 90 and goes after.
        const int m = (w / static_cast<int>(lexem.length)) * 5 / 8;
        if (point.x + m < x + w) {
            std::uint32_t count = 0;
            const std::u16string& text = Text();
            MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
                DrawingLib::CFontSelector select(dc, m_font.GetFont(dc));
                for (std::uint32_t n = 1; n <= lexem.length; ++n)
                    if (x + dc.GetTextExtent(text.data() + lexem.start, static_cast<int>(n)).cx <= point.x + m)
                        ++count;
            });
            return lexem.start + count;
        }
        x += w;
    }
    if (line + 1 == lines.size() || l.empty())
        return length;
    // Right of a wrapped line the answer is its last character, since the position after that
    // belongs to the next line. If the first line is "ab\r\n", that is 3, moved back off the feed
    // to 2.
    return SkipLineFeedsBackward(l.back().End() - 1);
}

// The caret marks the moving end and the other end stays fixed. Pressing at 4 and dragging to 7
// selects 4 to 7; dragging on to 2 keeps 4 and selects 2 to 4.
void CFormulaEditor::ExtendSelectionTo(std::uint32_t p)
{
    if (m_caret == m_selStart) {
        const std::uint32_t anchor = m_selEnd;
        m_selStart = std::min(p, anchor);
        m_selEnd = std::max(p, anchor);
    } else {
        const std::uint32_t anchor = m_selStart;
        m_selStart = std::min(anchor, p);
        m_selEnd = std::max(anchor, p);
    }
    m_caret = p;
    Invalidate();
}

void CFormulaEditor::OnLButtonDown(CPoint point)
{
    RequestFocus();
    if (IsShiftDown()) {
        ExtendSelectionTo(HitTest(point));
    } else {
        m_caret = m_selStart = m_selEnd = HitTest(point);
        Invalidate();
    }
    SetCapture(true);
    CControlVba::OnLButtonDown(point);
}

void CFormulaEditor::OnMouseMove(CPoint point)
{
    if (IsCaptured())
        ExtendSelectionTo(HitTest(point));
}

void CFormulaEditor::OnLButtonUp(CPoint point)
{
    const bool captured = IsCaptured();
    CControlVba::OnLButtonUp(point);
    if (captured)
        SetCapture(false);
}

// Selects the lexem under the point, or the whole text if none is found. A click past the end of
// =A1+B2 gives position 6, which is in no lexem, so 5 is tried and the lexem B2 is selected.
void CFormulaEditor::OnLButtonDblClk(CPoint point)
{
    RequestFocus();
    if (!Text().empty()) {
        const std::uint32_t p = HitTest(point);
        const FormulaEditor::CLexem* lexem = LexemAt(p);
        if (!lexem && p > 0)
            lexem = LexemAt(p - 1);
        if (lexem) {
            m_selStart = lexem->start;
            m_selEnd = lexem->End();
        } else {
            m_selStart = 0;
            m_selEnd = static_cast<std::uint32_t>(Text().size());
        }
        m_caret = m_selEnd;
        Invalidate();
    }
    CControlVba::OnLButtonDblClk(point);
}

void CFormulaEditor::OnRButtonDown(CPoint point)
{
    CControlVba::OnRButtonDown(point);
    RequestFocus();
    const std::uint32_t p = HitTest(point);
    // A click inside the selection or at either edge keeps it, so the menu's commands still apply
    // to it.
    if (m_selStart == m_selEnd || p < m_selStart || p > m_selEnd) {
        m_caret = m_selStart = m_selEnd = p;
        Invalidate();
    }
    if (CForm* form = GetForm())
        form->ShowPopupMenu(this, point);
}

void CFormulaEditor::OnCommand(const std::u16string& tag)
{
    namespace Commands = Spreadsheet::Menu::Commands;
    if (tag == Commands::TextBoxCut || tag == Commands::TextBoxCopy) {
        CopySelection(tag == Commands::TextBoxCut);
    } else if (tag == Commands::TextBoxPaste) {
        Paste();
    } else if (tag == Commands::TextBoxDelete) {
        if (DeleteForward())
            Invalidate();
    } else if (tag == Commands::TextBoxSelectAll) {
        SelectAll();
    }
}

// Sets the state of cut, copy and paste alone; controls with other tags keep theirs.
void CFormulaEditor::UpdateCommand(Spreadsheet::Menu::Control* control)
{
    if (!control)
        return;
    namespace Commands = Spreadsheet::Menu::Commands;
    const std::u16string& tag = control->Tag();
    if (tag == Commands::TextBoxCut || tag == Commands::TextBoxCopy)
        control->SetEnabled(m_selStart != m_selEnd);
    else if (tag == Commands::TextBoxPaste)
        control->SetEnabled(Utils::IsClipboardTextAvailable());
}

} // namespace VirtualControls
