#pragma once
// The value of a variable declared with a user-defined Type: one value per
// element of the Type, reached as members by name (ignoring case).

#include "vba/Node.h"
#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"

#include <memory>
#include <string>
#include <vector>

namespace VBE {

namespace Nodes {
class CType;
class CTypeElement;
} // namespace Nodes

class CTypeWrapper : public Spreadsheet::Object, public CVbObject {
public:
    // typeNode is the Type declaration; elements start from their type's
    // empty value, or from a value of their own Type.
    CTypeWrapper(std::shared_ptr<const CNode> typeNode, const Nodes::CType& type, unsigned depth = 0);

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string&, const CArguments&, _st_variant&) override { return false; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    // A name the Type does not have raises "Member 'Z' not found in the
    // object of type: 'T'".
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    _st_variant* MemberStorage(const std::u16string& name, CVariable& declared) override;

    const Nodes::CType& Type() const { return m_type; }
    // The stored value of an element (ignoring case) and its declaration;
    // null for a name the Type does not have.
    _st_variant* Element(const std::u16string& name, const Nodes::CTypeElement** declaration = nullptr);
    // A value of the same Type with copies of every element, Type values
    // and arrays of them included.
    Spreadsheet::SharedPtr<CTypeWrapper> Clone() const;

private:
    CTypeWrapper(const CTypeWrapper& source);

    std::shared_ptr<const CNode> m_node;
    const Nodes::CType& m_type;
    std::vector<std::u16string> m_names;  // upper-cased
    std::vector<_st_variant> m_values;
};

// The Type value a value holds, or null.
CTypeWrapper* TypeValueOf(const _st_variant& value);
// Type values are values, not objects: storing one copies it. True when the
// value is a Type value or an array that may hold some.
inline bool MayHoldTypeValues(const _st_variant& value)
{
    return value.Type() == VariantType::Object || value.Type() == VariantType::Array;
}
// The value with every Type value in it (itself, or the elements of an
// array) replaced by a copy.
_st_variant CopyOfTypeValues(const _st_variant& value);

// A new value of the user-defined Type of that name visible from the
// module holding `from`; null when no such Type exists.
Spreadsheet::SharedPtr<Spreadsheet::Object> MakeTypeValue(const CNode& from, const std::u16string& typeName,
                                                          unsigned depth = 0);

} // namespace VBE
