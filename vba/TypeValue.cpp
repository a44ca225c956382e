/*
 * Builds, reads and copies the record values behind variables declared with a user-defined Type.
 * MakeTypeValue finds the declaration by name and constructs a CTypeWrapper from it, whose
 * constructor calls MakeTypeValue again for elements that are Types themselves. Names and values
 * sit in two parallel vectors indexed like the declaration's children, and GetProperty,
 * SetProperty and MemberStorage share Element as their lookup. A Type value is carried as an
 * object, so its value semantics come from CopyOfTypeValues, which recurses through Clone and the
 * copy constructor.
 */
#include "vba/TypeValue.h"

#include "vba/Engine.h"
#include "vba/Interpreter.h"
#include "vba/ModuleImpl.h"
#include "vba/Nodes.h"
#include "vba/Operators.h"
#include "vba/Variables.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "foundation/VariantArray.h"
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
    // The module's own declaration hides one of the same name elsewhere; among the other modules
    // the first in project order wins.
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
    // Each child adds one entry to both vectors, even a child that is no element, because Element
    // uses the same index for m_names, m_values and m_type.Child.
    for (const auto& child : m_type.Children()) {
        const auto* element = NodeAs<Nodes::CTypeElement>(child.get());
        m_names.push_back(element ? Utils::ToUpper(element->name) : std::u16string());
        _st_variant value;
        if (element) {
            // One value of the element's type: its empty value, or a value
            // of its own Type.
            const auto initial = [&]() {
                // The type name is looked up from the module that declares this Type, not from the
                // one using the variable, and a name matching no Type leaves the empty value. With
                // a Type that holds itself, values are made at depths 0 to 32, and the one at
                // depth 32 keeps its inner element Empty.
                _st_variant one = EmptyValueOf(element->typeCode);
                if (one.IsEmpty() && !element->typeName.empty() && depth < type_value_detail::MaxTypeNesting)
                    if (auto inner = MakeTypeValue(m_type, element->typeName, depth + 1))
                        one.SetObject(inner.Get(), true);
                return one;
            };
            if (!element->isArray) {
                value = initial();
            } else if (element->ChildCount() > 0) {
                // A fixed-size element array; a dynamic one (no bounds)
                // stays Empty until ReDim.
                Interpreter::MakeFixedArray(*element, value);
                // initial() runs anew for each item, so the items of an array of Types do not
                // share one object.
                if (_st_variant::Array* array = value.GetArray())
                    for (auto& item : array->elements)
                        item = initial();
            }
        }
        m_values.push_back(std::move(value));
    }
}

// The copy shares the declaration and duplicates only names and values. Both bases are
// default-constructed, so no state of the source's Object part is carried over.
CTypeWrapper::CTypeWrapper(const CTypeWrapper& source)
    : Spreadsheet::Object(), CVbObject(), m_node(source.m_node), m_type(source.m_type), m_names(source.m_names)
{
    m_values.reserve(source.m_values.size());
    for (const _st_variant& value : source.m_values)
        m_values.push_back(CopyOfTypeValues(value));
}

Spreadsheet::SharedPtr<CTypeWrapper> CTypeWrapper::Clone() const
{
    return Spreadsheet::SharedPtr<CTypeWrapper>::Adopt(new CTypeWrapper(*this));
}

CTypeWrapper* TypeValueOf(const _st_variant& value)
{
    return value.Type() == VariantType::Object ? dynamic_cast<CTypeWrapper*>(value.GetObject()) : nullptr;
}

_st_variant CopyOfTypeValues(const _st_variant& value)
{
    if (const CTypeWrapper* typeValue = TypeValueOf(value)) {
        _st_variant copy;
        copy.SetObject(typeValue->Clone().Get(), true);
        return copy;
    }
    // Only Type values are cloned; other objects, alone or as array elements, stay as the plain
    // variant copy leaves them.
    _st_variant copy = value;
    if (_st_variant::Array* array = copy.GetArray())
        for (auto& element : array->elements)
            if (TypeValueOf(element))
                element = CopyOfTypeValues(element);
    return copy;
}

const void* CTypeWrapper::Cast(unsigned typeId) const
{
    // CVbObject is the second base, so its address can differ from the wrapper's; the static_cast
    // adjusts the pointer before void* hides its type.
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CTypeWrapper::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

// The pointer leads into m_values, which does not grow after construction, so it holds for the
// wrapper's lifetime.
_st_variant* CTypeWrapper::Element(const std::u16string& name, const Nodes::CTypeElement** declaration)
{
    const std::u16string upper = Utils::ToUpper(name);
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == upper) {
            if (declaration)
                *declaration = NodeAs<Nodes::CTypeElement>(m_type.Child(i));
            return &m_values[i];
        }
    return nullptr;
}

// Gives direct access to the stored element, without the checks and copying of SetProperty; the
// declared type is filled in for the caller to apply. For an unknown name the result is null and
// declared stays untouched.
_st_variant* CTypeWrapper::MemberStorage(const std::u16string& name, CVariable& declared)
{
    const Nodes::CTypeElement* declaration = nullptr;
    _st_variant* stored = Element(name, &declaration);
    if (declaration) {
        declared.typeCode = declaration->typeCode;
        declared.typeName = declaration->typeName;
    }
    return stored;
}

bool CTypeWrapper::GetProperty(const std::u16string& name, _st_variant& result)
{
    const _st_variant* element = Element(name);
    if (!element)
        return false;
    result = *element;
    return true;
}

// Returns true even after raising an error, so the result does not tell whether the value was
// stored. The copy is finished before the element is overwritten, so storing a Type value into its
// own Variant element cannot make it contain itself.
bool CTypeWrapper::SetProperty(const std::u16string& name, const _st_variant& value)
{
    _st_variant* element = Element(name);
    if (!element) {
        CEngine::Instance().RaiseError(u"Member '" + name + u"' not found in the object of type: '" + m_type.name + u"'",
                                       nullptr, 95);
        return true;
    }
    // An element holding a Type value takes only a value of that Type.
    if (const CTypeWrapper* held = TypeValueOf(*element)) {
        const CTypeWrapper* given = TypeValueOf(value);
        // Types are compared by the address of their declaration: two Types with the same name and
        // elements in different modules still mismatch.
        if (!given || &given->Type() != &held->Type()) {
            CEngine::Instance().RaiseError(u"Type mismatch", nullptr, 95);
            return true;
        }
    }
    *element = MayHoldTypeValues(value) ? CopyOfTypeValues(value) : value;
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
    // The wrapper receives the shared pointer along with the reference, which keeps the
    // declaration alive as long as the value.
    return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CTypeWrapper(node, *type, depth));
}

} // namespace VBE
