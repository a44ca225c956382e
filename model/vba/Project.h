#pragma once
// The VBA project of a book: its identity and version settings, modules,
// user-form designer models, references and the keys assigned to procedures.
// It tracks whether anything in it changed since the book was saved and
// passes that on to the book.

#include "model/vba/Forms.h"
#include "model/vba/Modules.h"
#include "model/vba/References.h"

#include <cstdint>
#include <map>
#include <string>

namespace Spreadsheet::Vba {

class BookLink;

// The settings a project storage carries in its "dir" and "PROJECT" streams
// and the book carries on its Project element.
struct ProjectSettings {
    std::uint32_t systemKind = 1;
    std::uint32_t locale = 1033;
    std::uint32_t invokeLocale = 1033;
    std::uint16_t codePage = 0;
    std::u16string name = u"VBAProject";
    std::u16string docString;
    std::u16string helpFile;
    std::uint32_t helpContext = 0;
    std::uint32_t libFlags = 0;
    std::uint32_t majorVersion = 0x58CE5A0B;
    std::uint16_t minorVersion = 6;
    std::u16string constants;
    std::uint16_t cookie = 1;
    std::u16string projectId = u"{1AC0F753-E530-4AFC-8BD7-7E84B2634E98}";
    std::u16string exeName;
    std::u16string helpContextText = u"0";
    std::u16string description;
    std::u16string compatibleVersion = u"393222000";
    // Kept as read and written back unchanged, never interpreted.
    std::u16string protectionState; // "CMG"
    std::u16string password;        // "DPB"
    std::u16string visibility;      // "GC"
};

// A key given to a procedure by the OnKey service: a virtual-key code and
// modifier flags (1 Ctrl, 2 Shift, 4 Alt), ordered as a pair.
struct KeyAssignment {
    std::uint8_t keyCode = 0;
    std::uint8_t modifiers = 0;

    // The key of a plain character: its 8-bit code, a lower-case letter as
    // its upper-case letter so that letters get their virtual-key codes.
    void SetKeyFromChar(char16_t c);
    auto operator<=>(const KeyAssignment&) const = default;
};

class Project : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    explicit Project(BookLink* book);
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    const Spreadsheet::Book* GetBook() const override;
    Spreadsheet::Book* GetBook() override;
    BookLink* Link() const { return m_book; }

    bool Changed() const { return m_changed; }
    // True marks the book modified; false clears every module's changed
    // state and every form's modified bit.
    void SetChanged(bool changed);

    // Set when a load met streams it could not read, so that saving the
    // project would lose what they held: the project storage's save then
    // leaves the stored project as it is.
    bool Incomplete() const { return m_incomplete; }
    void SetIncomplete(bool incomplete) { m_incomplete = incomplete; }

    ProjectSettings& Settings() { return m_settings; }
    const ProjectSettings& Settings() const { return m_settings; }
    Vba::Modules& Modules() { return *m_modules; }
    const Vba::Modules& Modules() const { return *m_modules; }
    Vba::Forms& Forms() { return *m_forms; }
    const Vba::Forms& Forms() const { return *m_forms; }
    ExternalReferences& References() { return *m_references; }
    const ExternalReferences& References() const { return *m_references; }

    // The procedure assigned to the key, or null.
    const std::u16string* FindKey(KeyAssignment key) const;
    // Stores or replaces the procedure; an empty name erases the entry.
    void SetKey(KeyAssignment key, const std::u16string& procedure);
    void EraseKey(KeyAssignment key);
    const std::map<KeyAssignment, std::u16string>& Keys() const { return m_keys; }

    void OnEventFired(const EventService::CEvent& event) override;

private:
    bool m_changed = false;
    bool m_incomplete = false;
    Spreadsheet::SharedPtr<Vba::Modules> m_modules;
    Spreadsheet::SharedPtr<Vba::Forms> m_forms;
    BookLink* m_book;
    ProjectSettings m_settings;
    Spreadsheet::SharedPtr<ExternalReferences> m_references;
    std::map<KeyAssignment, std::u16string> m_keys;
};

} // namespace Spreadsheet::Vba
