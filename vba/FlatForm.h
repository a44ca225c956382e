#pragma once
// The pieces of a body's flat form, shared by the code that makes it and the
// code that runs it.

#include "vba/Engine.h"

#include <deque>
#include <memory>
#include <vector>

namespace VBE::Interpreter {

namespace vba_flat_detail {

enum class ExprOp : std::uint8_t {
    Number,
    Local,
    Add,
    Subtract,
    Multiply,
    Modulo,
    Compare,
    Join,
    Call,
    Builtin,
    Tree,
    Method,
    Element
};

struct Expr;

// An argument of a call: a flat expression whose result is a plain value,
// a plain variable of the caller (its slot), which passes an alias of
// itself, or a node bound as the tree binds it.
struct FlatArgument {
    const Expr* flat = nullptr;
    std::uint32_t aliasSlot = InvalidIndex;
    // A variable given to a ByVal parameter with nothing after it that runs
    // code (variables and number literals): its value can be taken at once
    // rather than after the last argument, as nothing can change it between.
    bool valueNow = false;
    const CNode* node = nullptr;
    // A variable plus or minus a number literal (n - 1, the common shape of
    // a recursive call's argument): the variable's slot and the number to
    // add, so binding reads one slot and adds, with no dispatch on the
    // operands' kinds.
    std::uint32_t stepSlot = InvalidIndex;
    double step = 0;
    // The value type of the parameter when the value bound is checked
    // against it as it is bound (a value whose kind only the run tells);
    // TypeVariant when nothing is checked.
    std::int32_t checkType = TypeVariant;
};

struct Expr {
    ExprOp op = ExprOp::Tree;
    // The comparison code.
    std::uint8_t code = 0;
    // Some argument may pass an alias (a variable, or one the tree binds)
    // that a ByVal parameter takes the value of once every argument has
    // run; for a Call, only one given to a ByVal parameter and not taken at
    // once (valueNow).
    bool treeArguments = false;
    // The call needs what only the tree's call does (an omitted argument).
    bool treeCall = false;
    // Call: some argument is checked against its parameter's value type as
    // it is bound (checkType).
    bool checkTypes = false;
    // Call: binding is all its arguments need (no ByVal value taken later,
    // no value type checked).
    bool bindsPlainly = false;
    // Call: the arguments of the parameters of value types are converted
    // all together once the procedure is entered, as the tree's call
    // converts them: one is a number literal of another type.
    bool convertTypes = false;
    // Call and Method: how many arguments are given (arguments.size()).
    std::uint32_t argumentCount = 0;
    // Local: the variable's slot; Method: the slot of the variable holding
    // the object; Element: the slot of the variable holding the array.
    std::uint32_t slot = 0;
    double number = 0;
    // Element (a(i) or a(i, j), each index a number or a variable, or + - *
    // of two such, which run no code): the row index, and the column index
    // when one is given.
    const Expr* left = nullptr;
    const Expr* right = nullptr;
    const CNode* node = nullptr;
    // Call: the item naming the procedure, and its arguments. Method: the
    // item naming the member (o.Name(args)), and its arguments. Builtin: the
    // item naming a built-in that only computes a value, and its arguments
    // (each a flat expression).
    const Nodes::CCall* call = nullptr;
    std::vector<FlatArgument> arguments;
};

// The body's statements in one list run from the top: an If is a branch
// over its Then part, with a jump over the Else part at the Then part's end;
// a For over a plain variable is followed by its body, which it runs on
// every pass, and an Exit For in that body (outside any other loop) ends
// the pass and the loop.
// s = s & piece, with s a plain text variable and a piece that runs no
// code, grows s in place.
// A call of one of the project's procedures as a statement runs as the
// call in an expression does, its result let go.
// A Select Case is a choice among its arms: the selector is evaluated once,
// each arm's tests in order until one holds, and the run goes on at that
// arm's statements (or the Case Else part, or past the End Select); every
// arm but the last ends with a jump past the End Select.
// a(i) = value, with a(i) an Element, stores into the element in place
// when it is there and the value goes in as it is; any other case is the
// tree's store of the value, which reports what is wrong.
// A For Each is followed by its body, which the tree's For Each passes run
// (its collection, enumerator and control variable are the tree's); an Exit
// For in that body ends the loop, whether its statement or the tree throws
// it.
enum class StatementOp : std::uint8_t {
    Branch,
    Jump,
    Assign,
    Append,
    Call,
    For,
    ExitFor,
    Select,
    StoreElement,
    ForEach,
    Tree
};

// One test of a Case: the selector compared with a value by the code
// (`Case Is < v` its own code, `Case v` equality), or, when `upper` is
// given, a range `value To upper`.
struct CaseTest {
    const Expr* value = nullptr;
    const Expr* upper = nullptr;
    std::uint8_t code = 0;
};

struct CaseArm {
    std::vector<CaseTest> tests;
    // The first statement of the arm's block.
    std::uint32_t target = 0;
};

struct Statement {
    StatementOp op = StatementOp::Tree;
    // Becomes the current statement while it runs; an ElseIf does not (as
    // in the tree, its condition runs under its If).
    bool current = true;
    // Assign: a number may go straight into the slot (a Variant or Double
    // variable that is no constant); StoreElement: into the element (an
    // array of Variant or Double).
    bool numberInPlace = false;
    std::uint32_t slot = 0;
    // Branch: where to go when the condition fails; Jump: where to go;
    // For and ForEach: the statement after the loop's body. Assign and For: the
    // variable's slot.
    std::uint32_t target = 0;
    // Where to go once the statement has run (or, for a Branch, once its
    // condition held): the statement after it, or where the jumps that
    // follow it lead (the jump over an Else part costs no step of its
    // own). Jumps only lead forward, so a run past its end stops as one at
    // its end does.
    std::uint32_t next = 0;
    const CNode* node = nullptr;
    // Branch: the condition; Assign: the value; Call: the call; For: the
    // start.
    const Expr* expression = nullptr;
    // For: the end, and the step when it is given. StoreElement: the
    // element stored into (an Element; the value is the expression).
    const Expr* end = nullptr;
    const Expr* step = nullptr;
    // Append: the "&" node, and the slots of the variables the piece reads,
    // none of which may hold an object (whose default member may run code).
    const CNode* join = nullptr;
    const std::vector<std::uint32_t>* pieceSlots = nullptr;
    // Append: the piece is Chr of one argument, whose character goes on
    // without a text of its own.
    bool character = false;
    // Select: its arms but Case Else, by their place in the body's selects
    // (the selector is the expression; the target is where no arm's test
    // holds: the Case Else part, or past the End Select). An index, not a
    // pointer: the statement keeps the size every other statement runs at.
    std::uint32_t arms = InvalidIndex;
};

} // namespace vba_flat_detail

class CFlatBody {
public:
    // Expressions never move: statements and calls point at them.
    std::deque<vba_flat_detail::Expr> expressions;
    std::deque<std::vector<std::uint32_t>> pieceSlots;
    std::deque<std::vector<vba_flat_detail::CaseArm>> selects;
    std::vector<vba_flat_detail::Statement> statements;
    // The body's last statement, current once the body has run (as after
    // the tree's walk).
    const CNode* last = nullptr;
    // The scope's size when the form was made; a call whose frame differs
    // goes through the tree.
    std::size_t slotCount = 0;
    // The frame as every call starts it, but for copySlots: aliases of
    // shared variables and the typed empty values that own nothing (0,
    // False), copied in one pass. Linking alone sets these, and linking
    // makes the form again.
    std::vector<_st_variant> startFrame;
    // The slots that start as a copy of their variable's value when it is
    // not Empty (an untyped local, a constant, an array), or of an empty
    // text.
    std::vector<std::uint32_t> copySlots;
    // The slots any call of it sets up and empties (its scope's FrameSlots:
    // its own variables and the shared ones its code names), and those of
    // them whose start is no Empty.
    std::vector<std::uint32_t> frameSlots;
    std::vector<std::uint32_t> frameStartSlots;
    // A Function As a user-defined Type: each call starts its result fresh.
    bool typeResult = false;
    // Some parameter is ByVal: one bound as a link takes the value when
    // the call starts. Some parameter is of a value type (Long, String...):
    // its argument is checked then.
    bool byValParameters = false;
    bool typedParameters = false;
    // Every piece of the body is flat (no statement, expression or
    // argument the tree runs): it reads and writes no slot but its
    // parameters, its result and the variables its pieces name, listed in
    // ownSlots. A call of it made by a flat body starts and empties only
    // these; the frame stack keeps its free slots empty, so the others stay
    // so, and nothing the body runs can reach them.
    bool closed = false;
    // Every piece of the body is flat, whatever slots it names, or an
    // element read or store the tree takes only when it goes wrong: nothing
    // it runs reads its level's context unless an error is raised or such
    // an element is handed to the tree (which makes the level then), so a
    // call of it keeps its level light. A closed body is light; a light one
    // need not be closed.
    bool light = false;
    std::vector<std::uint32_t> ownSlots;
    // The ownSlots whose start is no Empty (an alias, a typed local's 0):
    // the frame stack gives empty slots, so only these are written.
    std::vector<std::uint32_t> ownStartSlots;
    // The copySlots among ownSlots but the parameters, which their
    // arguments overwrite before anything reads them.
    std::vector<std::uint32_t> ownCopySlots;
};

namespace vba_flat_detail {

// The flat form of the procedure's body; null when it needs the tree.
std::shared_ptr<CFlatBody> MakeFlatBody(Nodes::CFunction& procedure);

} // namespace vba_flat_detail

} // namespace VBE::Interpreter
