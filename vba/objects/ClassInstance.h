#pragma once
// An instance of a VBA class module: its own copy of the module's variables,
// with member calls running the module's procedures on them.

#include "vba/Engine.h"
#include "vba/ModuleImpl.h"
#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"

#include <memory>
#include <string>
#include <vector>

namespace VBE {

class CVbaClass final : public Spreadsheet::Object, public CVbObject, public CMemberBinding {
public:
    // Runs Class_Initialize when the module has one.
    explicit CVbaClass(Spreadsheet::Object& moduleObject);
    // Runs Class_Terminate; nothing it raises leaves the release.
    ~CVbaClass() override;

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    _st_variant* MemberStorage(const std::u16string& name, CVariable& declared) override;
    // A Property Let (Set for isSet) of that name, unless a member variable
    // has the name, runs with the indexes before the value; 450 when its
    // parameters are not those, or a Set finds only a Let.
    bool StoresIndexed(const std::u16string& name, bool isSet) override;
    void SetIndexedProperty(const std::u16string& name, const CArguments& indexes, const _st_variant& value,
                            bool isSet) override;
    // The book of the class module, which the instance may outlive.
    const Spreadsheet::BookHandle* HomeBook() const override { return m_module ? &m_module->Home() : nullptr; }
    const CNode* Module() const override;
    void BindMembers(const CVariableContainer& scope, _st_variant* locals, std::size_t count) const override;
    const CMemberBinding* ClassMembers() const override { return m_module ? this : nullptr; }
    const _st_variant* MemberRead(const Nodes::CCall& item) const override;
    const _st_variant* ClearedMemberRead(const Nodes::CCall& item, std::uint64_t state) const override;
    _st_variant* MemberWrite(const Nodes::CCall& item, CVariable& declared) override;

private:
    struct Member {
        std::u16string upperName;
        _st_variant value;
        std::int32_t typeCode = TypeVariant;
        std::u16string typeName;
    };
    Member* FindMember(const std::u16string& name);
    const Member* FindMember(const std::u16string& name) const;
    // Runs the module's procedure of that name and kind with the instance's
    // variables; false when the module has none.
    bool Run(const std::u16string& name, unsigned kinds, const CArguments& arguments, _st_variant& result);
    // The store of every route: the Property Let or Set of those kinds
    // takes the indexes, Optional ones left out, and the value last; 450
    // when its parameters are not those.
    // False when the class has no member of the name to store into.
    bool Store(const std::u16string& name, unsigned kinds, const CArguments& indexes, const _st_variant& value);

    Spreadsheet::SharedPtr<Spreadsheet::Object> m_moduleObject;
    CModuleImpl* m_module = nullptr;
    // Sized once at construction: procedures hold links to the values.
    std::vector<Member> m_members;
    // The compilation of the module the members were made from: the key
    // of their slots kept in a procedure's scope (0, none, keeps nothing).
    std::uint64_t m_layout = 0;
};

// A new instance of the book's class module of that name (ignoring case),
// null when the book has none.
Spreadsheet::SharedPtr<Spreadsheet::Object> CreateClassInstance(Spreadsheet::Book* book, const std::u16string& name);

} // namespace VBE
