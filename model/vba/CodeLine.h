#pragma once
// One line of VBA source, a model object of its own so that views can show
// and follow single lines, and the ordered lines of one module.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Vba {

class Module;

class CodeLine : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    CodeLine() = default;

    const std::u16string& Text() const { return m_text; }
    // Source text compares exactly: a change of letter case alone is stored
    // and announced as CodeLine_TextChanged.
    void SetText(const std::u16string& text);
    // True when the text is empty or spaces only.
    bool Blank() const { return m_blank; }
    // The line's position in its module; none until inserted.
    std::uint32_t Index() const { return m_index; }
    Vba::Module* Module() const { return m_module; }

private:
    friend class CodeLines;

    std::u16string m_text;
    bool m_blank = true;
    std::uint32_t m_index = 0xFFFFFFFFu;
    Vba::Module* m_module = nullptr;
};

class CodeLines : public Spreadsheet::Object,
                  public Spreadsheet::ObjectCollection<CodeLine, Spreadsheet::SharedPtr<CodeLine>>,
                  public EventService::CReceiver,
                  public EventService::CSender {
public:
    explicit CodeLines(Vba::Module* module) : m_module(module) {}

    Vba::Module* Module() const { return m_module; }
    // Removes every line: one CodeLines_Cleared before they go, no per-line
    // event.
    void Clear();

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnInserted(const Spreadsheet::SharedPtr<CodeLine>& line, unsigned index) override;
    void OnRemoved(const Spreadsheet::SharedPtr<CodeLine>& line, unsigned index) override;

private:
    void Renumber(unsigned from);

    Vba::Module* m_module;
    bool m_clearing = false;
};

} // namespace Spreadsheet::Vba
