#pragma once
// A book's console: a text log that diagnostics (formula compiler, VBA,
// import warnings) are written to, one "\r\n"-separated line at a time, each
// with the prefix in force ("FC> ", "VBA> "). It takes lines only while the
// text is shorter than MaxLength and never removes any. Every line written is
// announced to the console's receivers (the console window).

#include "foundation/EventSender.h"
#include "foundation/EventType.h"
#include "foundation/Object.h"

#include <string>
#include <string_view>

namespace Spreadsheet {

namespace EventTypes {
// A Spreadsheet::Event fired by the console after each line it took.
inline const EventService::EventType Console_TextChanged;
} // namespace EventTypes

class Console : public Object, public EventService::CSender {
public:
    static constexpr std::size_t MaxLength = 2000;

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Console>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    // Nothing for an empty line or once the text holds MaxLength characters;
    // a line that starts below the limit is taken whole.
    void WriteLine(std::u16string_view text);

    const std::u16string& Text() const noexcept { return m_text; }
    const std::u16string& Prefix() const noexcept { return m_prefix; }
    void SetPrefix(std::u16string prefix) { m_prefix = std::move(prefix); }

private:
    std::u16string m_text;
    std::u16string m_prefix;
};

// Sets a console's prefix for a piece of work and puts the previous one back
// when the work ends, also when it ends by an exception.
class ConsolePrefix {
public:
    ConsolePrefix(Console& console, std::u16string prefix);
    ~ConsolePrefix();
    ConsolePrefix(const ConsolePrefix&) = delete;
    ConsolePrefix& operator=(const ConsolePrefix&) = delete;

private:
    Console& m_console;
    std::u16string m_previous;
};

} // namespace Spreadsheet
