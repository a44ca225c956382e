#pragma once
// The font of a form control. Changes are announced as Font_Changed; the
// control that uses the font passes them on as its own Control_FontChanged.

#include "foundation/Event.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Vba {

class Font : public Spreadsheet::Object, public EventService::CSender {
public:
    Font() = default;
    // A member-by-member copy with a channel of its own.
    Font(const Font& other);
    Font& operator=(const Font&) = delete;

    const std::u16string& Name() const { return m_name; }
    std::uint16_t Weight() const { return m_weight; }
    std::int32_t Height() const { return m_height; }
    bool Italic() const { return m_italic; }
    bool Underline() const { return m_underline; }
    bool Strikethrough() const { return m_strikethrough; }
    std::uint16_t CharSet() const { return m_charSet; }
    std::uint8_t PitchAndFamily() const { return m_pitchAndFamily; }
    // How the drawing layer reads Height; a plain member without an event.
    std::uint32_t Flags() const { return m_flags; }

    // Each stores a different value and fires Font_Changed; the face name is
    // compared ignoring letter case.
    void SetName(const std::u16string& name);
    void SetWeight(std::uint16_t weight);
    void SetHeight(std::int32_t height);
    void SetItalic(bool italic);
    void SetUnderline(bool underline);
    void SetStrikethrough(bool strikethrough);
    void SetCharSet(std::uint16_t charSet);
    void SetPitchAndFamily(std::uint8_t pitchAndFamily);
    void SetFlags(std::uint32_t flags) { m_flags = flags; }

    bool operator==(const Font& other) const;

private:
    void Changed();

    std::u16string m_name;
    std::uint16_t m_weight = 0;
    std::int32_t m_height = 0;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikethrough = false;
    std::uint16_t m_charSet = 1;
    std::uint8_t m_pitchAndFamily = 0;
    std::uint32_t m_flags = 1;
};

} // namespace Spreadsheet::Vba
