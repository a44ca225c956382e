#pragma once
// The interface through which VBA code reaches every object: members by
// name, a default member and a For Each enumerator.

#include "vba/Arguments.h"

#include "foundation/Object.h"

#include <memory>
#include <string>

namespace Spreadsheet {
class BookHandle;
}

namespace VBE {

class CMemberBinding;
class CVariable;
namespace Nodes {
class CCall;
} // namespace Nodes

namespace Enumerator {
class CObject {
public:
    virtual ~CObject() = default;
    // Writes the next element; false at the end.
    virtual bool Next(_st_variant& element) = 0;
    // Moves to the next element and shows it where the walk keeps it, for a
    // caller that copies it before any code runs (a loop's variable takes it
    // with one copy); false at the end. An enumerator that keeps none writes
    // it into `spare` and shows that.
    virtual bool NextHeld(const _st_variant*& element, _st_variant& spare)
    {
        if (!Next(spare))
            return false;
        element = &spare;
        return true;
    }
    virtual void Reset() = 0;
};
} // namespace Enumerator

class CVbObject {
public:
    virtual ~CVbObject() = default;
    // Calls a member (a method, or a property with arguments); false when
    // the object does not know the name.
    virtual bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) = 0;
    // A new enumerator for For Each: by default Item(1..Count).
    virtual std::unique_ptr<Enumerator::CObject> Enumerator();
    // The default member's name, empty when none.
    virtual std::u16string DefaultMember() const { return {}; }
    virtual bool GetProperty(const std::u16string& name, _st_variant& result);
    virtual bool SetProperty(const std::u16string& name, const _st_variant& value) = 0;
    // Whether obj.Name(indexes) = value (a Set when isSet) goes to a member
    // whose store takes the indexes itself, through SetIndexedProperty;
    // otherwise the value is stored into what the member's read gives.
    virtual bool StoresIndexed(const std::u16string& /*name*/, bool /*isSet*/) { return false; }
    virtual void SetIndexedProperty(const std::u16string& /*name*/, const CArguments& /*indexes*/,
                                    const _st_variant& /*value*/, bool /*isSet*/)
    {
    }
    // The object's own storage of a member variable, so that a store into
    // one of its array's elements lands in place (a read gives a copy), and
    // the type its declaration gives (`declared` left as it is when
    // untyped), which every store into it keeps to as a variable's store
    // does. Null for an object that has no variable of that name.
    virtual _st_variant* MemberStorage(const std::u16string& /*name*/, CVariable& /*declared*/) { return nullptr; }
    // The same for the item's name, with the member's place kept at the item
    // where the object can; null where it cannot, and MemberStorage answers.
    virtual _st_variant* MemberWrite(const Nodes::CCall& /*item*/, CVariable& /*declared*/) { return nullptr; }
    // For an object that stands on a book and may be kept past it: the
    // handle by which it holds that book. Null for the others.
    virtual const Spreadsheet::BookHandle* HomeBook() const { return nullptr; }
    // Whether the object is a part of the program itself (its frame's
    // ribbon, say) rather than a value of the code: a function called from
    // a cell reads it but changes none of it.
    virtual bool PartOfProgram() const { return false; }
    // A member that changes something and takes no arguments: arguments
    // given to it are refused before it runs (never looking at them, it
    // would make its change and hand them to what it gives).
    virtual bool TakesNoArguments(const std::u16string& /*member*/) const { return false; }
    // An instance of one of the project's class modules: its member calls
    // run that module's Subs and Functions on these members. Null for every
    // other object.
    virtual const CMemberBinding* ClassMembers() const { return nullptr; }
    // For an instance of one of the project's classes: the member variable
    // the read of the item's name (no arguments) gives, in one step, when
    // the site was cleared at `state` for this instance's compilation of its
    // class, that class has no Sub or Function of the name and the site
    // knows the member's place. Null in every other case, for the member
    // call's full route to decide (it does the same checks one by one).
    virtual const _st_variant* ClearedMemberRead(const Nodes::CCall& /*item*/, std::uint64_t /*state*/) const
    {
        return nullptr;
    }
};

// The VBA part of a value's object, or null.
CVbObject* VbObjectOf(const _st_variant& value);

namespace Nodes {
class CEnum;
}

// An Enum used as an object (Colors.Red): its members read as properties.
class CEnumObject : public Spreadsheet::Object, public CVbObject {
public:
    explicit CEnumObject(const Nodes::CEnum& enumeration) : m_enum(enumeration) {}
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string&, const CArguments&, _st_variant&) override { return false; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }

private:
    const Nodes::CEnum& m_enum;
};

namespace Enumerator {
// Walks Item(1) to Item(Count) of an object, Count read once.
class CItem : public CObject {
public:
    explicit CItem(CVbObject& object);
    bool Next(_st_variant& element) override;
    void Reset() override { m_index = 0; }

private:
    CVbObject& m_object;
    std::uint32_t m_count = 0;
    std::uint32_t m_index = 0;
};
} // namespace Enumerator

} // namespace VBE
