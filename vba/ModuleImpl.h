#pragma once
// The executable side of one VBA module: its options and its compiled tree.
// The module objects that VBA code sees derive from it.

#include "vba/Nodes.h"

#include "vba/Variables.h"

#include "model/BookHandle.h"

#include <memory>
#include <string>

namespace VBE {

class CModuleImpl : public Spreadsheet::Cast::Object {
public:
    CModuleImpl();
    ~CModuleImpl() override;
    CModuleImpl(const CModuleImpl&) = delete;
    CModuleImpl& operator=(const CModuleImpl&) = delete;

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    // The module's name, for the place of compile errors; a module object
    // answers with its model module's name.
    virtual std::u16string ModuleName() const { return m_name; }
    void SetModuleName(std::u16string name) { m_name = std::move(name); }

    std::int32_t optionBase = 0;
    bool optionExplicit = false;
    Nodes::CRoot& Root() { return *m_root; }
    const Nodes::CRoot& Root() const { return *m_root; }
    // Drops the compiled tree for a fresh compilation.
    void ResetRoot();

    // The module's own variables (module scope), filled by linking.
    CVariableContainer& Scope() { return *m_scope; }
    const std::shared_ptr<CVariableContainer>& ScopePointer() const { return m_scope; }
    // The book whose project holds the module (set by linking), null once
    // that book has gone: the module may outlive it in other hands (a
    // class instance kept by another book's code).
    Spreadsheet::Book* Book() const { return m_book.Get(); }
    bool BookGone() const { return m_book.Gone(); }
    const Spreadsheet::BookHandle& Home() const { return m_book; }
    // Tells the engine: whether the module's code may run follows its book.
    void SetBook(Spreadsheet::Book* book);

private:
    std::u16string m_name;
    std::shared_ptr<CVariableContainer> m_scope = std::make_shared<CVariableContainer>();
    Spreadsheet::BookHandle m_book;
    std::shared_ptr<Nodes::CRoot> m_root;
};

} // namespace VBE
