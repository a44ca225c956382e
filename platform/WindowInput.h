#pragma once
// How a real window's input becomes the program's messages: key values
// become the virtual keys and characters the controls expect, a press
// sequence becomes single and double clicks, and the mouse tracking that
// gives one hover notice per rest. Pure logic, so that it is tested
// without a display.

#include <cstdint>
#include <optional>

namespace Platform {

// Set in the flags of a key message while Alt is held; the rest of the
// flags is the key's hardware code.
inline constexpr unsigned kKeyFlagAlt = 0x20000000;

struct KeyTranslation {
    unsigned key = 0; // 0: no virtual key
    // The character the key produces, delivered after the key-down.
    std::optional<char16_t> character;
};

// A toolkit key value (and the character it stands for, 0 for none) with
// or without Ctrl held. With Ctrl a letter gives its control code.
KeyTranslation TranslateKey(unsigned keyval, std::uint32_t unicode, bool ctrl);

// The toolkit reports a double click as press, release, press,
// double-press, release; the program wants down, up, double, up.
class ClickSequencer {
public:
    enum class Press { Single, Double, Ignore };
    ClickSequencer(std::uint32_t doubleTimeMs, int distance) : m_time(doubleTimeMs), m_distance(distance) {}

    // A plain press of the button at the time and point.
    Press OnPress(unsigned button, std::uint32_t time, int x, int y);
    // The toolkit's own double- and triple-press notices add nothing.
    static Press OnMultiPress() { return Press::Ignore; }

private:
    std::uint32_t m_time;
    int m_distance;
    bool m_have = false;
    bool m_lastDouble = false;
    unsigned m_button = 0;
    std::uint32_t m_lastTime = 0;
    int m_x = 0, m_y = 0;
};

// One outstanding request for a hover or leave notice at a time: a move
// while it is outstanding asks nothing new; the notice ends the request,
// and the next move asks again.
class HoverTracking {
public:
    // True when this move makes a new request.
    bool OnMove()
    {
        if (m_tracking)
            return false;
        m_tracking = true;
        return true;
    }
    void OnHover() { m_tracking = false; }
    void OnLeave() { m_tracking = false; }
    void Reset() { m_tracking = false; }
    bool Tracking() const { return m_tracking; }

private:
    bool m_tracking = false;
};

} // namespace Platform
