#pragma once
// A VBA module: its source as code lines, its "Attribute" lines as name and
// value pairs, its directory settings and its changed state. Code modules
// hold procedures; object modules are the document modules of the book, its
// sheets and user forms, and class modules.

#include "foundation/CstSharedPtr.h"
#include "model/vba/CodeLine.h"

namespace Spreadsheet {
class Book;
class Sheet;
} // namespace Spreadsheet

namespace Spreadsheet::Vba {
class Module;
class CodeModule;
class ObjectModule;
class ModuleOwner;
class Project;
class Form;
} // namespace Spreadsheet::Vba

namespace Spreadsheet::Visitors::Vba {

class Module {
public:
    virtual ~Module() = default;
    virtual void Visit(Spreadsheet::Vba::ObjectModule&) {}
    virtual void Visit(Spreadsheet::Vba::CodeModule&) {}
    virtual void Visit(Spreadsheet::Vba::Module&) {}
    virtual void Visit(const Spreadsheet::Vba::ObjectModule&) {}
    virtual void Visit(const Spreadsheet::Vba::CodeModule&) {}
    virtual void Visit(const Spreadsheet::Vba::Module&) {}
};

class ModuleOwner {
public:
    virtual ~ModuleOwner() = default;
    virtual void Visit(Spreadsheet::Vba::Form&) {}
    virtual void Visit(Spreadsheet::Sheet&) {}
    virtual void Visit(Spreadsheet::Book&) {}
    virtual void Visit(Spreadsheet::Vba::ModuleOwner&) {}
    virtual void Visit(const Spreadsheet::Vba::Form&) {}
    virtual void Visit(const Spreadsheet::Sheet&) {}
    virtual void Visit(const Spreadsheet::Book&) {}
    virtual void Visit(const Spreadsheet::Vba::ModuleOwner&) {}
};

} // namespace Spreadsheet::Visitors::Vba

namespace Spreadsheet::Vba {

// One "Attribute" line of a module's source; texts kept as written, quotes
// included.
class ModuleAttribute : public Spreadsheet::Object {
public:
    ModuleAttribute(std::u16string name, std::u16string value)
        : m_name(std::move(name)), m_value(std::move(value)) {}
    const std::u16string& Name() const { return m_name; }
    const std::u16string& Value() const { return m_value; }

private:
    std::u16string m_name;
    std::u16string m_value;
};

using ModuleAttributes = Spreadsheet::ObjectCollection<ModuleAttribute, Spreadsheet::SharedPtr<ModuleAttribute>>;

class Module : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    Module();
    ~Module() override;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const Spreadsheet::Book* GetBook() const override;
    Spreadsheet::Book* GetBook() override;

    virtual void Accept(Spreadsheet::Visitors::Vba::Module& visitor);
    virtual void Accept(Spreadsheet::Visitors::Vba::Module& visitor) const;
    // Stores the flag; a change inside a project marks the project changed.
    virtual void SetChanged(bool changed);
    bool Changed() const { return m_changed; }

    Vba::Project* Project() const { return m_project; }
    void SetProject(Vba::Project* project) { m_project = project; }

    const std::u16string& Name() const { return m_name; }
    // Module names compare ignoring case: a change of case alone is dropped.
    void SetName(const std::u16string& name);
    // Every line's text joined with CR LF, no break after the last.
    std::u16string Code() const;
    // Appends the lines of the text (split at CR LF) and clears the changed
    // flag.
    void SetCode(const std::u16string& text);

    const std::u16string& StreamName() const { return m_streamName; }
    const std::u16string& DocString() const { return m_docString; }
    std::uint32_t HelpContext() const { return m_helpContext; }
    std::uint16_t Cookie() const { return m_cookie; }
    bool ReadOnly() const { return m_readOnly; }
    bool Private() const { return m_private; }
    void SetStreamName(const std::u16string& name) { m_streamName = name; }
    void SetDocString(const std::u16string& text) { m_docString = text; }
    void SetHelpContext(std::uint32_t context) { m_helpContext = context; }
    void SetCookie(std::uint16_t cookie) { m_cookie = cookie; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void SetPrivate(bool isPrivate) { m_private = isPrivate; }

    CodeLines& Lines() { return *m_lines; }
    const CodeLines& Lines() const { return *m_lines; }
    ModuleAttributes& Attributes() { return *m_attributes; }
    const ModuleAttributes& Attributes() const { return *m_attributes; }

    void OnEventFired(const EventService::CEvent& event) override;

private:
    Vba::Project* m_project = nullptr;
    std::u16string m_name;
    std::u16string m_streamName;
    std::u16string m_docString;
    std::uint32_t m_helpContext = 0;
    std::uint16_t m_cookie = 0;
    bool m_readOnly = false;
    bool m_private = false;
    Spreadsheet::SharedPtr<CodeLines> m_lines;
    CstSharedPtr<ModuleAttributes> m_attributes;
    bool m_changed = false;
};

class CodeModule : public Module {
public:
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CodeModule>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
    void Accept(Spreadsheet::Visitors::Vba::Module& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::Module& visitor) const override;
};

class ObjectModule : public Module {
public:
    ObjectModule() = default;
    // An owner that outlives the module forgets it.
    ~ObjectModule() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ObjectModule>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
    void Accept(Spreadsheet::Visitors::Vba::Module& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::Module& visitor) const override;

    // The book, sheet or form the module belongs to; not counted.
    Vba::ModuleOwner* Owner() const { return m_owner; }
    void SetOwner(Vba::ModuleOwner* owner);

private:
    Vba::ModuleOwner* m_owner = nullptr;
};

// The part of the book, of every sheet and of a user form that holds its
// document module.
class ModuleOwner {
public:
    ModuleOwner() = default;
    ModuleOwner(const ModuleOwner&) = delete;
    ModuleOwner& operator=(const ModuleOwner&) = delete;
    // A module that outlives its owner is left without one.
    virtual ~ModuleOwner();
    virtual void Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor);
    virtual void Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor) const;

    ObjectModule* Module() const { return m_module; }
    // Stores the module (not counted), makes this its owner, then calls
    // OnModuleAttached.
    void SetModule(ObjectModule* module);

protected:
    virtual void OnModuleAttached() {}
    // For copies that use a module without taking it over.
    void SetModuleQuietly(ObjectModule* module) { m_module = module; }

private:
    friend class ObjectModule;
    ObjectModule* m_module = nullptr;
};

} // namespace Spreadsheet::Vba
