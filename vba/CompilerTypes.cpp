// Types that would hold themselves: a value of a Type is made with every
// element in it, so a Type holding a value of itself, directly or through
// other Types, in an element or a fixed array would be made without end.
// Only a dynamic array, empty until ReDim sizes it, may hold one.

#include "vba/Compiler.h"
#include "vba/Nodes.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/vba/Project.h"

#include <set>

namespace VbCompiler {

namespace vba_compiler_types_detail {

struct CFoundType {
    const VBE::Nodes::CType* type = nullptr;
    VBE::CModuleImpl* module = nullptr;
};

const VBE::Nodes::CType* TypeIn(const VBE::CModuleImpl& module, const std::u16string& name)
{
    for (const auto& child : module.Root().Children())
        if (const auto* type = VBE::NodeAs<VBE::Nodes::CType>(child.get());
            type && Utils::EqualsNoCase(type->name, name))
            return type;
    return nullptr;
}

// The Type a name finds from a module, as a value of it is made: the
// module's own first, then one of another module of the book.
CFoundType VisibleType(VBE::CModuleImpl& module, Spreadsheet::Book* book, const std::u16string& name)
{
    if (const auto* own = TypeIn(module, name))
        return {own, &module};
    if (!book)
        return {};
    const auto& modules = book->GetProject().Modules();
    for (unsigned i = 0; i < modules.Count(); ++i)
        if (auto* other = Spreadsheet::Cast::To<VBE::CModuleImpl>(modules.Item(i).Get()); other && other != &module)
            if (const auto* found = TypeIn(*other, name))
                return {found, other};
    return {};
}

bool HoldsItself(const VBE::Nodes::CType& start, VBE::CModuleImpl& module, Spreadsheet::Book* book)
{
    std::vector<CFoundType> pending{{&start, &module}};
    std::set<const VBE::Nodes::CType*> seen;
    while (!pending.empty()) {
        const CFoundType at = pending.back();
        pending.pop_back();
        for (const auto& child : at.type->Children()) {
            const auto* element = VBE::NodeAs<VBE::Nodes::CTypeElement>(child.get());
            const bool byValue = element && (!element->isArray || element->ChildCount() > 0);
            if (!byValue || element->typeName.empty())
                continue;
            const CFoundType held = VisibleType(*at.module, book, element->typeName);
            if (held.type == &start)
                return true;
            if (held.type && seen.insert(held.type).second)
                pending.push_back(held);
        }
    }
    return false;
}

} // namespace vba_compiler_types_detail

void CCompiler::RefuseTypesHoldingThemselves()
{
    std::set<const VBE::CNode*> refused;
    for (const auto& [node, line] : m_typeLines) {
        const auto* type = VBE::NodeAs<VBE::Nodes::CType>(node);
        if (!type || !vba_compiler_types_detail::HoldsItself(*type, m_module, m_book))
            continue;
        CException error(Errors::TypeHoldsItself);
        error.module = m_module.ModuleName();
        error.line = line;
        if (m_book)
            m_book->GetConsole().WriteLine(ErrorText(error.number) + u" : Type " + type->name);
        m_errors.push_back(error);
        refused.insert(node);
    }
    m_typeLines.clear();
    if (refused.empty())
        return;
    VBE::CNode& root = m_module.Root();
    for (NodePtr& child : root.TakeChildren())
        if (!refused.count(child.get()))
            root.AddChild(std::move(child));
}

} // namespace VbCompiler
