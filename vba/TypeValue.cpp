#include "vba/TypeValue.h"

#include "vba/Engine.h"
#include "vba/ModuleImpl.h"
#include "vba/Nodes.h"
#include "vba/Operators.h"
#include "vba/Variables.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/vba/Project.h"

namespace VBE {

namespace type_value_detail {

// Types nested deeper than this (a Type holding itself through others)
// leave the inner element Empty instead of recursing without end.
constexpr unsigned MaxTypeNesting = 32;

// The Type declaration of that name: the module's own first, then a public
// one of another module of the book.
std::shared_ptr<const CNode> FindTypeDeclaration(CModuleImpl& module, const std::u16string& typeName)
{
    const auto search = [&typeName](CModuleImpl& candidate) -> std::shared_ptr<const CNode> {
        for (const auto& child : candidate.Root().Children())
            if (const auto* type = NodeAs<Nodes::CType>(child.get()); type && Utils::EqualsNoCase(type->name, typeName))
                return child;
        return nullptr;
    };
    if (auto found = search(module))
        return found;
    if (Spreadsheet::Book* book = module.Book()) {
        const auto& modules = book->GetProject().Modules();
        for (unsigned i = 0; i < modules.Count(); ++i)
            if (auto* other = Spreadsheet::Cast::To<CModuleImpl>(modules.Item(i).Get()); other && other != &module)
                if (auto found = search(*other))
                    return found;
    }
    return nullptr;
}

} // namespace type_value_detail

CTypeWrapper::CTypeWrapper(std::shared_ptr<const CNode> typeNode, const Nodes::CType& type, unsigned depth)
    : m_node(std::move(typeNode)), m_type(type)
{
    for (const auto& child : m_type.Children()) {
        const auto* element = NodeAs<Nodes::CTypeElement>(child.get());
        m_names.push_back(element ? Utils::ToUpper(element->name) : std::u16string());
        _st_variant value;
        if (element) {
            value = EmptyValueOf(TypeCodeOf(element->typeName));
            if (value.IsEmpty() && !element->typeName.empty() && depth < type_value_detail::MaxTypeNesting)
                if (auto inner = MakeTypeValue(m_type, element->typeName, depth + 1))
                    value.SetObject(inner.Get(), true);
        }
        m_values.push_back(std::move(value));
    }
}

const void* CTypeWrapper::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CTypeWrapper::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

_st_variant* CTypeWrapper::Element(const std::u16string& name)
{
    const std::u16string upper = Utils::ToUpper(name);
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == upper)
            return &m_values[i];
    return nullptr;
}

bool CTypeWrapper::GetProperty(const std::u16string& name, _st_variant& result)
{
    const _st_variant* element = Element(name);
    if (!element)
        return false;
    result = *element;
    return true;
}

bool CTypeWrapper::SetProperty(const std::u16string& name, const _st_variant& value)
{
    _st_variant* element = Element(name);
    if (!element) {
        CEngine::Instance().RaiseError(u"Member '" + name + u"' not found in the object of type: '" + m_type.name + u"'",
                                       nullptr, 95);
        return true;
    }
    *element = value;
    return true;
}

Spreadsheet::SharedPtr<Spreadsheet::Object> MakeTypeValue(const CNode& from, const std::u16string& typeName,
                                                          unsigned depth)
{
    CModuleImpl* module = ModuleOf(from);
    if (!module)
        return nullptr;
    const std::shared_ptr<const CNode> node = type_value_detail::FindTypeDeclaration(*module, typeName);
    const auto* type = node ? NodeAs<Nodes::CType>(node.get()) : nullptr;
    if (!type)
        return nullptr;
    return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CTypeWrapper(node, *type, depth));
}

} // namespace VBE
