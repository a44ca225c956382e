#pragma once
// The node classes of the executable tree, with the fields the compiler
// fills. Children are described per class; how each runs belongs to the
// interpreter.

#include "vba/Node.h"
#include "vba/Variables.h"

namespace VBE {
class CModuleImpl;
class CVariableContainer;
namespace Interpreter {
class CFlatBody;
}
inline constexpr std::uint32_t InvalidIndex = 0xFFFFFFFFu;
}

namespace VBE::Nodes {

// A module's root: procedures, module-level declarations, ReDim, user types
// and enumerations in source order.
class CRoot : public CNodeOf<CRoot, CNode> {
public:
    explicit CRoot(CModuleImpl* module) : CNodeOf(NodeKind::Root), m_module(module), m_serial(NextSerial()) {}
    CModuleImpl* Module() const { return m_module; }
    // Tells this compilation of the module from every other one, before or
    // after: what is kept of its tree elsewhere is keyed by it, so a module
    // compiled again (a new tree) is looked at afresh.
    std::uint64_t Serial() const { return m_serial; }

private:
    static std::uint64_t NextSerial()
    {
        static std::uint64_t last = 0;
        return ++last;
    }
    CModuleImpl* m_module;
    const std::uint64_t m_serial;
};

// A parameter: children hold an Optional parameter's default value.
class CArgument : public CNodeOf<CArgument, CNode> {
public:
    CArgument() : CNodeOf(NodeKind::Argument) {}
    bool byVal = false;
    bool isOptional = false;
    std::u16string name;
    TypeDescriptor type;
};

// A parameter declared of a value type (Long, String...): the slot its
// argument is bound to, the type code the argument is converted to and the
// parameter's position in the list.
struct CTypedParameter {
    std::uint32_t index;
    std::int32_t code;
    std::uint32_t position;
};

// name:=value at a call; one child, the value.
class CNamedArgument : public CNodeOf<CNamedArgument, CNode> {
public:
    explicit CNamedArgument(std::u16string name_) : CNodeOf(NodeKind::NamedArgument), name(std::move(name_)) {}
    std::u16string name;
};

// A procedure; its children are the body's statements.
class CFunction : public CNodeOf<CFunction, CNode> {
public:
    CFunction(std::u16string name_, bool isSub_, NodeKind kind = NodeKind::Procedure)
        : CNodeOf(kind), isSub(isSub_), name(std::move(name_)) {}
    std::vector<std::shared_ptr<CArgument>> parameters;
    bool isSub;
    std::u16string name;
    TypeDescriptor resultType;
    // 0 public, 1 private, 2 friend.
    std::int32_t visibility = 0;
    // The procedure's variables, filled by linking, with the indexes of the
    // parameters and of the result variable in it.
    std::shared_ptr<CVariableContainer> scope;
    std::vector<std::uint32_t> parameterIndexes;
    std::uint32_t resultIndex = 0xFFFFFFFF;
    // The parameters declared of a value type, whose arguments are converted
    // when the body starts; most procedures have none, and their calls pay
    // one test. Set by linking.
    std::vector<CTypedParameter> typedParameters;
    // Its body starts with work of its own: typed parameters, or a result
    // declared of a type that may be a user-defined Type (a fresh value).
    // Most procedures have none, and their calls pay one test. Set by
    // linking.
    bool startWork = false;
    // Of that work, a result declared of a type that may be a user-defined
    // Type. Set by linking.
    bool typeResult = false;
    // The interpreter's flat form of the body, made on the first run after
    // linking (flatChecked); null when the body has none.
    std::shared_ptr<Interpreter::CFlatBody> flatBody;
    bool flatChecked = false;
};

class CRegularFunction : public CNodeOf<CRegularFunction, CFunction> {
public:
    using CNodeOf::CNodeOf;
};
class CPropertyGet : public CNodeOf<CPropertyGet, CFunction> {
public:
    using CNodeOf::CNodeOf;
};
class CPropertyLet : public CNodeOf<CPropertyLet, CFunction> {
public:
    using CNodeOf::CNodeOf;
};
class CPropertySet : public CNodeOf<CPropertySet, CFunction> {
public:
    using CNodeOf::CNodeOf;
};

// A Declare statement.
class CImportedFunction : public CNodeOf<CImportedFunction, CFunction> {
public:
    CImportedFunction(std::u16string name_, bool isSub_)
        : CNodeOf(std::move(name_), isSub_, NodeKind::ImportedFunction) {}
    std::u16string library;
    std::u16string alias;
    // The name as the Declare writes it: the entry point without Alias.
    std::u16string writtenName;
};

// Dim, Static, Public, Private, Global and Const: children are the array
// bounds, or a constant's value.
class CDim : public CNodeOf<CDim, CNode> {
public:
    CDim(std::u16string name_, bool isConstant_, std::int32_t visibility_, TypeDescriptor type_,
         NodeKind kind = NodeKind::Dim)
        : CNodeOf(kind), name(std::move(name_)), isConstant(isConstant_), visibility(visibility_),
          type(std::move(type_)) {}
    std::u16string name;
    bool isConstant;
    std::int32_t visibility;
    TypeDescriptor type;
    // Declared with Static: the variable keeps its value between calls.
    bool isStatic = false;
    // The variable in the procedure's scope (linking); invalid at module level.
    std::uint32_t variableIndex = InvalidIndex;
    // A module-level constant whose value names itself through others
    // (linking): every link, of its module or another, leaves it Empty.
    bool inCircle = false;
};

class CDimAsNew : public CNodeOf<CDimAsNew, CDim> {
public:
    CDimAsNew(std::u16string name_, std::int32_t visibility_, TypeDescriptor type_)
        : CNodeOf(std::move(name_), false, visibility_, std::move(type_), NodeKind::DimAsNew) {}
};

// ReDim: the target reference, then the bound expressions.
class CReDim : public CNodeOf<CReDim, CNode> {
public:
    CReDim() : CNodeOf(NodeKind::Block) {}
    std::int32_t optionBase = 0;
    TypeDescriptor type;
};

// A user type; its children are its elements.
class CType : public CNodeOf<CType, CNode> {
public:
    explicit CType(std::u16string name_) : CNodeOf(NodeKind::TypeDeclaration), name(std::move(name_)) {}
    std::u16string name;
};

// One element of a user type; children are its array bounds.
class CTypeElement : public CNodeOf<CTypeElement, CNode> {
public:
    CTypeElement(std::u16string name_, std::u16string typeName_)
        : CNodeOf(NodeKind::TypeElement), name(std::move(name_)), typeName(std::move(typeName_)),
          typeCode(TypeCodeOf(typeName)) {}
    std::u16string name;
    std::u16string typeName;
    // The code of typeName, worked out once: every store into the element
    // converts to it.
    std::int32_t typeCode;
    // Declared with parentheses; its children are the bounds, none for a
    // dynamic array.
    bool isArray = false;
};

// An enumeration; its children are its members.
class CEnum : public CNodeOf<CEnum, CNode> {
public:
    CEnum(std::int32_t visibility_, std::u16string name_)
        : CNodeOf(NodeKind::TypeDeclaration), visibility(visibility_), name(std::move(name_)) {}
    std::int32_t visibility;
    std::u16string name;
};

// One member of an enumeration; its child is the value.
class CEnumField : public CNodeOf<CEnumField, CNode> {
public:
    explicit CEnumField(std::u16string name_) : CNodeOf(NodeKind::TypeDeclaration), name(std::move(name_)) {}
    std::u16string name;
};

// Assignment: the target, then the value, a CNew, or nothing for "= Nothing".
class CAssign : public CNodeOf<CAssign, CNode> {
public:
    explicit CAssign(bool isSet_) : CNodeOf(NodeKind::Assign), isSet(isSet_) {}
    bool isSet;
};

// A name path a.b(c).d; its children are the items.
class CObject : public CNodeOf<CObject, CNode> {
public:
    CObject() : CNodeOf(NodeKind::Object) {}
    // Relative to the object of the enclosing With.
    bool startsWithDot = false;
    // Set by linking when the path is one variable of the procedure's scope
    // without arguments: that variable's index, which running code reads
    // without looking at the path's items.
    std::uint32_t plainVariable = InvalidIndex;
};

// One name with its arguments (children), or with an empty name an index or
// call on the previous item's result. The link fields are the linker's.
class CCall : public CNodeOf<CCall, CNode> {
public:
    explicit CCall(std::u16string name_) : CNodeOf(NodeKind::Call), name(std::move(name_)) {}
    std::u16string name;
    std::uint16_t builtin = 0xFFFF;
    std::uint32_t procedure = 0xFFFFFFFFu;
    std::int32_t variable = 0;
    // Written with parentheses, even empty ones.
    bool hasParentheses = false;
    // What linking found for the name: a variable of the procedure's scope
    // or a procedure of the project.
    std::uint32_t variableIndex = InvalidIndex;
    // That variable is a constant: passed by reference, it passes its
    // value, so the callee cannot change it.
    bool constantVariable = false;
    CFunction* target = nullptr;
    // The Sub or Function this name found last as a member call on a class
    // instance, and the compilation of the class module it belongs to (0
    // for none yet); a null procedure when the module has none of the name.
    mutable std::uint64_t methodRoot = 0;
    mutable CFunction* method = nullptr;
    // The code state at which that procedure's call last passed the
    // closed-book and code-trust checks here (0: not since it was found).
    mutable std::uint64_t clearedState = 0;
    // The member variable of a class instance this name read last: its
    // place among the instance's members, and the compilation of the class
    // module that place belongs to (0 for none yet); InvalidIndex when that
    // compilation has no variable of the name a read could take.
    mutable std::uint64_t fieldLayout = 0;
    mutable std::uint32_t field = InvalidIndex;
    // The same for a store into the name without indexes: the place of the
    // member variable of the name, procedures or not.
    mutable std::uint32_t writeField = InvalidIndex;
    mutable std::uint64_t writeLayout = 0;
    // An Enum member the name stands for.
    const CNode* enumField = nullptr;
    // The Enum a two-part path starts with (Colors.Red).
    const CNode* enumType = nullptr;
};

// A bracketed worksheet reference such as [a1] (lower case).
class CEvaluate : public CNodeOf<CEvaluate, CNode> {
public:
    explicit CEvaluate(std::u16string text_) : CNodeOf(NodeKind::Evaluate), text(std::move(text_)) {}
    std::u16string text;
};

// A literal, Nothing or a named constant: the value is the node's value.
class CValue : public CNodeOf<CValue, CNode> {
public:
    explicit CValue(const _st_variant& value) : CNodeOf(NodeKind::Value) { Value() = value; }
};

// + - * / \ ^ & and Mod (operator "%"): left, right.
class CBinOpr : public CNodeOf<CBinOpr, CNode> {
public:
    explicit CBinOpr(std::u16string op_)
        : CNodeOf(NodeKind::BinaryOperator), op(std::move(op_)),
          arithmetic(op == u"+" || op == u"-" || op == u"*" ? op[0] : u'\0')
    {
    }
    const std::u16string op;
    // The operator when it is + - or *, else 0: read on every step of
    // numeric code.
    const char16_t arithmetic;

    // For a chain of "&" that appends to a text variable: whether its pieces
    // run no code of the program (literals, variables, operators and pure
    // built-ins of such), and the slots of the variables among them, which
    // must hold no object when it runs (a default member may be a
    // procedure). Worked out on the first append; linking forgets it.
    struct AppendPieces {
        bool runNoCode = false;
        std::vector<std::uint32_t> slots;
    };
    mutable std::shared_ptr<const AppendPieces> appendPieces;
};

// Unary minus: the operand.
class CUnOpr : public CNodeOf<CUnOpr, CNode> {
public:
    explicit CUnOpr(std::u16string op_) : CNodeOf(NodeKind::UnaryOperator), op(std::move(op_)) {}
    std::u16string op;
};

// Comparison codes, shared by CCmp and CCaseIs.
enum CompareCode : std::uint8_t {
    CompareEqual = 1,
    CompareNotEqual = 2,
    CompareLess = 3,
    CompareLessEqual = 4,
    CompareGreater = 5,
    CompareGreaterEqual = 6,
    CompareIs = 7,
    CompareLike = 8,
};

// A comparison, Is or Like: left, right.
class CCmp : public CNodeOf<CCmp, CNode> {
public:
    explicit CCmp(std::uint8_t code_) : CNodeOf(NodeKind::Comparison), code(code_) {}
    std::uint8_t code;
};

// And, Or ("and", "or"): left, right.
class CLogOpr : public CNodeOf<CLogOpr, CNode> {
public:
    explicit CLogOpr(std::u16string op_) : CNodeOf(NodeKind::LogicalOperator), op(std::move(op_)) {}
    std::u16string op;
};

class CNot : public CNodeOf<CNot, CNode> {
public:
    CNot() : CNodeOf(NodeKind::Not) {}
};

class CByRef : public CNodeOf<CByRef, CNode> {
public:
    CByRef() : CNodeOf(NodeKind::ByRef) {}
};

class CByVal : public CNodeOf<CByVal, CNode> {
public:
    CByVal() : CNodeOf(NodeKind::ByVal) {}
};

// New in Set x = New Class: its child is the class expression.
class CNew : public CNodeOf<CNew, CNode> {
public:
    CNew() : CNodeOf(NodeKind::New) {}
};

// If: condition, then-block, then an else-block or a nested CIf for ElseIf.
class CIf : public CNodeOf<CIf, CNode> {
public:
    CIf() : CNodeOf(NodeKind::Block) {}
};

// Select Case: the selector, then per Case a CCase or CCaseIs and its block
// (Case Else: the block alone).
class CSelectCase : public CNodeOf<CSelectCase, CNode> {
public:
    CSelectCase() : CNodeOf(NodeKind::SelectCase) {}
};

// The listed expressions of one Case.
class CCase : public CNodeOf<CCase, CNode> {
public:
    CCase() : CNodeOf(NodeKind::Case) {}
};

// Case Is <op> expression.
class CCaseIs : public CNodeOf<CCaseIs, CNode> {
public:
    explicit CCaseIs(std::uint8_t code_) : CNodeOf(NodeKind::Comparison), code(code_) {}
    std::uint8_t code;
};

// a To b.
class CTo : public CNodeOf<CTo, CNode> {
public:
    CTo() : CNodeOf(NodeKind::To) {}
};

// For: start, end, step (only when given), block.
class CFor : public CNodeOf<CFor, CNode> {
public:
    explicit CFor(std::u16string counter_) : CNodeOf(NodeKind::Block), counter(std::move(counter_)) {}
    std::u16string counter;
    std::uint32_t counterIndex = InvalidIndex;
};

// For Each: element reference, collection reference, block.
class CForEach : public CNodeOf<CForEach, CNode> {
public:
    CForEach() : CNodeOf(NodeKind::Block) {}
};

// Do ... Loop: the condition (when given), block.
class CDoLoop : public CNodeOf<CDoLoop, CNode> {
public:
    CDoLoop() : CNodeOf(NodeKind::DoLoop) {}
    bool testAtTop = false;
    bool until = false;
};

// While ... Wend: condition, block.
class CWhile : public CNodeOf<CWhile, CNode> {
public:
    CWhile() : CNodeOf(NodeKind::While) {}
};

// With: the object reference, then the body's statements.
class CWith : public CNodeOf<CWith, CNode> {
public:
    CWith() : CNodeOf(NodeKind::With) {}
    std::int32_t reserved = 0;
};

class CLabel : public CNodeOf<CLabel, CNode> {
public:
    explicit CLabel(std::u16string name_) : CNodeOf(NodeKind::Label), name(std::move(name_)) {}
    std::u16string name;
};

class CGoTo : public CNodeOf<CGoTo, CNode> {
public:
    explicit CGoTo(std::u16string label_) : CNodeOf(NodeKind::GoTo), label(std::move(label_)) {}
    std::u16string label;
};

enum ExitKind : std::uint8_t {
    ExitDo = 1,
    ExitFor = 2,
    ExitFunction = 3,
    ExitProperty = 4,
    ExitSub = 5,
    ExitWhile = 6,
};

class CExit : public CNodeOf<CExit, CNode> {
public:
    explicit CExit(std::uint8_t kind_) : CNodeOf(NodeKind::Exit), kind(kind_) {}
    std::uint8_t kind;
};

enum OnErrorMode : std::int32_t {
    OnErrorResumeNext = 1,
    OnErrorGoToLabel = 2,
    OnErrorGoToZero = 3,
};

class COnError : public CNodeOf<COnError, CNode> {
public:
    COnError(std::int32_t mode_, std::u16string label_)
        : CNodeOf(NodeKind::OnError), mode(mode_), label(std::move(label_)) {}
    std::int32_t mode;
    std::u16string label;
};

// Resume, Resume Next (empty label) or Resume label.
class CResume : public CNodeOf<CResume, CNode> {
public:
    explicit CResume(std::u16string label_) : CNodeOf(NodeKind::Resume), label(std::move(label_)) {}
    std::u16string label;
    // Resume Next rather than Resume.
    bool next = false;
};

// Error n: the number expression.
class CError : public CNodeOf<CError, CNode> {
public:
    CError() : CNodeOf(NodeKind::Error) {}
};

// Base of the file statements: the file-number text as written (#1).
class CFile : public CNodeOf<CFile, CNode> {
public:
    CFile() : CNodeOf(NodeKind::File) {}
    void SetFileDescriptor(std::u16string text) { fileNumber = std::move(text); }
    std::u16string fileNumber;
};

// Open path For mode [Access ...] [Shared | Lock ...] As #n [Len = n].
class COpen : public CNodeOf<COpen, CFile> {
public:
    NodePtr path;
    NodePtr mode;
    NodePtr recordLength;
    // 1 read, 2 write, 3 both; 0 when not given.
    std::uint8_t access = 0;
    std::uint8_t lock = 0;
};

class CClose : public CNodeOf<CClose, CFile> {};

// The four statements with a file number and one expression operand.
class CFileOperand : public CNodeOf<CFileOperand, CFile> {
public:
    NodePtr operand;
};
class CInput : public CNodeOf<CInput, CFileOperand> {};
class CLine : public CNodeOf<CLine, CFileOperand> {};
class CPrint : public CNodeOf<CPrint, CFileOperand> {};
class CWrite : public CNodeOf<CWrite, CFileOperand> {};

} // namespace VBE::Nodes
