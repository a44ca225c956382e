#pragma once
// The VBA project and module objects the factory makes: the model's project
// and modules with their executable sides. A module object is also visible
// to VBA: a member call runs the module's own procedure of that name.

#include "vba/Engine.h"
#include "vba/ModuleImpl.h"
#include "vba/VbObject.h"

#include "model/vba/Module.h"
#include "model/vba/Project.h"

#include <memory>

namespace VBE {

// The executable side of a project: the run-time state its modules share.
// Nothing of it is visible to VBA.
class CProjectImpl {
public:
    virtual ~CProjectImpl() = default;
};

// Lets go of the VBA state of the project's modules once their book
// closes: module scopes hold each other's module objects, a circle that
// would otherwise keep the book alive.
void ListenForBookClose(EventService::CReceiver& project, Spreadsheet::Vba::BookLink* book);
bool ReleaseOnBookClose(const EventService::CEvent& event, const Spreadsheet::Vba::Project& project);

// The same for every open book, when the program ends.
void ReleaseOpenBooks();

template <class T>
class CProject : public T, public CProjectImpl {
public:
    explicit CProject(Spreadsheet::Vba::BookLink* book) : T(book) { ListenForBookClose(*this, book); }
    // The project answers no interface: VBA never reaches it as an object.
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (!ReleaseOnBookClose(event, *this))
            T::OnEventFired(event);
    }
};

// Calls the module's regular Sub or Function of that name (Property and
// Declare'd procedures are not members); false when there is none.
bool InvokeModuleProcedure(CModuleImpl& module, const std::u16string& name, const CArguments& arguments,
                           _st_variant& result);

template <class T>
class CModule : public T, public CModuleImpl, public CVbObject {
public:
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CModuleImpl>())
            return static_cast<const CModuleImpl*>(this);
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<const CVbObject*>(this);
        return T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CModuleImpl>())
            return static_cast<CModuleImpl*>(this);
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<CVbObject*>(this);
        return T::Cast(typeId);
    }
    std::u16string ModuleName() const override { return T::Name(); }

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return InvokeModuleProcedure(*this, name, arguments, result);
    }
    // Module variables are not properties: a store into one through the
    // module's name is refused as a read of it is, never dropped unseen.
    bool SetProperty(const std::u16string& name, const _st_variant&) override
    {
        CEngine::Instance().RaiseError(u"Member '" + name + u"' not found.", nullptr, 95);
        return true;
    }
};

using CCodeModule = CModule<Spreadsheet::Vba::CodeModule>;
using CObjectModule = CModule<Spreadsheet::Vba::ObjectModule>;
using CVbaProject = CProject<Spreadsheet::Vba::Project>;

} // namespace VBE
