#pragma once
// The executable tree of a VBA module: the compiler builds one node per
// statement, expression and declaration; the interpreter walks the tree.

#include "foundation/Cast.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VBE {

// The syntax kind the compiler gives a node. Plain blocks, If, For,
// For Each and ReDim share the block kind; Type, Enum and its members share
// one kind; Case Is shares the comparison's.
enum class NodeKind : std::int32_t {
    Block,
    Root,
    Procedure,
    ImportedFunction,
    Argument,
    NamedArgument,
    Dim,
    DimAsNew,
    TypeDeclaration,
    TypeElement,
    Assign,
    Object,
    Call,
    Evaluate,
    Value,
    BinaryOperator,
    UnaryOperator,
    Comparison,
    LogicalOperator,
    Not,
    ByRef,
    ByVal,
    New,
    SelectCase,
    Case,
    To,
    DoLoop,
    While,
    With,
    Label,
    GoTo,
    Exit,
    OnError,
    Resume,
    Error,
    File,
};

class CNode;
using NodePtr = std::shared_ptr<CNode>;

class CNode : public Spreadsheet::Cast::Object {
public:
    explicit CNode(NodeKind kind = NodeKind::Block) : m_kind(kind) {}
    // Destroys the subtree without recursion, so a deep tree cannot exhaust
    // the stack.
    ~CNode() override;
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    // Appends a child (null is kept as a missing child) and makes this its
    // parent.
    void AddChild(NodePtr child);
    std::size_t ChildCount() const { return m_children.size(); }
    CNode* Child(std::size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }
    const std::vector<NodePtr>& Children() const { return m_children; }
    // Hands the children over to the caller and leaves none.
    std::vector<NodePtr> TakeChildren();

    CNode* Parent() const { return m_parent; }
    NodeKind Kind() const { return m_kind; }
    _st_variant& Value() { return m_value; }
    const _st_variant& Value() const { return m_value; }
    // Levels below this node as children were added (a leaf is 0); the
    // compiler bounds it so that walking a tree stays within the stack.
    std::uint32_t Height() const { return m_height; }

private:
    std::vector<NodePtr> m_children;
    CNode* m_parent = nullptr;
    NodeKind m_kind;
    _st_variant m_value;
    std::uint32_t m_height = 0;
};

// A node class that answers its own type identifier and then its base's.
template <class Self, class Base>
class CNodeOf : public Base {
public:
    using Base::Base;
    const void* Cast(unsigned typeId) const override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<Self>() ? static_cast<const Self*>(this) : Base::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<Self>() ? static_cast<Self*>(this) : Base::Cast(typeId);
    }
};

// The node as a T when it is one, else null.
template <class T>
T* NodeAs(CNode* node)
{
    return Spreadsheet::Cast::To<T>(node);
}
template <class T>
const T* NodeAs(const CNode* node)
{
    return Spreadsheet::Cast::To<T>(node);
}

// The declared type of a variable, parameter or array: "As [New] name[()]".
struct TypeDescriptor {
    bool isArray = false;
    bool isNew = false;
    // Upper case, possibly qualified with dots; empty without an As clause.
    std::u16string typeName;
};

} // namespace VBE
