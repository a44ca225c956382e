/*
 * Turns toolkit key values and button presses into the key codes, characters and click kinds the
 * program's controls expect. TranslateKey first asks VirtualKey for the code, then decides from
 * that code, the Unicode value and Ctrl whether a character goes with it; a key can give a code, a
 * character, both or neither. ClickSequencer works apart from the keys: it remembers the last
 * press and compares the next one with it, so presses must be handed over in the order they
 * happened.
 */
#include "platform/WindowInput.h"

#include <gdk/gdkkeysyms.h>

#include <cstdlib>

namespace Platform {

namespace window_input_detail {

unsigned VirtualKey(unsigned keyval)
{
    // Small and capital letters share one code, so Shift does not change the key: a and A both
    // give 65.
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
        return 65 + (keyval - GDK_KEY_a);
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z)
        return 65 + (keyval - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
        return 48 + (keyval - GDK_KEY_0);
    // F5 gives 112 + 4 = 116; function keys past F12 match nothing below and give 0.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return 112 + (keyval - GDK_KEY_F1);
    switch (keyval) {
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab: return 9;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return 13;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return 16;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return 17;
    case GDK_KEY_Escape: return 27;
    case GDK_KEY_space: case GDK_KEY_KP_Space: return 32;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return 33;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return 34;
    case GDK_KEY_End: case GDK_KEY_KP_End: return 35;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return 36;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return 37;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return 38;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return 39;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return 40;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return 45;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return 46;
    case GDK_KEY_Menu: return 93;
    // Punctuation reports the key it sits on in the US layout, shifted or
    // not, so that typing it reaches key listeners (the grid starts editing
    // on a key press).
    case GDK_KEY_parenright: return 48;
    case GDK_KEY_exclam: return 49;
    case GDK_KEY_at: return 50;
    case GDK_KEY_numbersign: return 51;
    case GDK_KEY_dollar: return 52;
    case GDK_KEY_percent: return 53;
    case GDK_KEY_asciicircum: return 54;
    case GDK_KEY_ampersand: return 55;
    case GDK_KEY_asterisk: return 56;
    case GDK_KEY_parenleft: return 57;
    case GDK_KEY_KP_0: case GDK_KEY_KP_1: case GDK_KEY_KP_2: case GDK_KEY_KP_3: case GDK_KEY_KP_4:
    case GDK_KEY_KP_5: case GDK_KEY_KP_6: case GDK_KEY_KP_7: case GDK_KEY_KP_8: case GDK_KEY_KP_9:
        // Keypad digits keep codes apart from the top row: keypad 5 gives 0x65, while the plain 5
        // gives 53.
        return 0x60 + (keyval - GDK_KEY_KP_0);
    case GDK_KEY_KP_Multiply: return 0x6A;
    case GDK_KEY_KP_Add: return 0x6B;
    case GDK_KEY_KP_Subtract: return 0x6D;
    case GDK_KEY_KP_Decimal: return 0x6E;
    case GDK_KEY_KP_Divide: return 0x6F;
    case GDK_KEY_semicolon: case GDK_KEY_colon: return 0xBA;
    case GDK_KEY_equal: case GDK_KEY_plus: return 0xBB;
    case GDK_KEY_comma: case GDK_KEY_less: return 0xBC;
    case GDK_KEY_minus: case GDK_KEY_underscore: return 0xBD;
    case GDK_KEY_period: case GDK_KEY_greater: return 0xBE;
    case GDK_KEY_slash: case GDK_KEY_question: return 0xBF;
    case GDK_KEY_grave: case GDK_KEY_asciitilde: return 0xC0;
    case GDK_KEY_bracketleft: case GDK_KEY_braceleft: return 0xDB;
    case GDK_KEY_backslash: case GDK_KEY_bar: return 0xDC;
    case GDK_KEY_bracketright: case GDK_KEY_braceright: return 0xDD;
    case GDK_KEY_apostrophe: case GDK_KEY_quotedbl: return 0xDE;
    default: return 0;
    }
}

} // namespace window_input_detail

KeyTranslation TranslateKey(unsigned keyval, std::uint32_t unicode, bool ctrl)
{
    KeyTranslation result;
    result.key = window_input_detail::VirtualKey(keyval);
    // For these four keys the code is also the control character, so neither unicode nor Ctrl is
    // consulted.
    switch (result.key) {
    case 8: case 9: case 13: case 27:
        result.character = static_cast<char16_t>(result.key);
        return result;
    default:
        break;
    }
    // Control values, 0 for no character included, and code points too large for one char16_t
    // leave the key without a character.
    if (unicode < 0x20 || unicode == 0x7F || unicode > 0xFFFF)
        return result;
    // The low five bits are the same for both cases: c (0x63) and C (0x43) both give 3.
    if (ctrl) {
        // Only letters have control codes; other keys give no character.
        if ((unicode >= u'a' && unicode <= u'z') || (unicode >= u'A' && unicode <= u'Z'))
            result.character = static_cast<char16_t>(unicode & 0x1F);
        return result;
    }
    result.character = static_cast<char16_t>(unicode);
    return result;
}

ClickSequencer::Press ClickSequencer::OnPress(unsigned button, std::uint32_t time, int x, int y)
{
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    // A press after a double counts as single, so a third quick press starts a new pair.
    const bool isDouble = m_have && !m_lastDouble && button == m_button && time - m_lastTime <= m_time &&
                          std::abs(x - m_x) <= m_distance && std::abs(y - m_y) <= m_distance;
    m_have = true;
    m_lastDouble = isDouble;
    m_button = button;
    m_lastTime = time;
    m_x = x;
    m_y = y;
    return isDouble ? Press::Double : Press::Single;
}

} // namespace Platform
