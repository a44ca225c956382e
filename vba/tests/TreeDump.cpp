/*
 * Turns a tree of compiled nodes into one line of text by recursive descent. Dump finds a node's
 * type by trying casts in sequence, and the first match decides the form. Most forms go through
 * Tagged, which lets Children call Dump on each child, so the recursion closes through the
 * declaration in the header. Some nodes keep parts in fields of their own, and those are printed
 * or dumped directly. No state is kept between calls.
 */
#include "TreeDump.h"

#include "vba/Nodes.h"

#include "foundation/Utf.h"

#include <cstdio>

namespace VbaTest {

namespace vba_tree_dump_detail {

using namespace VBE::Nodes;

std::string Utf8(const std::u16string& text) { return Utils::ToUtf8(text); }

std::string ValueText(const _st_variant& value)
{
    switch (value.Type()) {
    case VariantType::Empty: return "Empty";
    case VariantType::Boolean: return value.ToBool() ? "True" : "False";
    case VariantType::String: return "\"" + Utf8(std::u16string(value.GetString())) + "\"";
    case VariantType::Number: {
        char buffer[64];
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, and a whole
        // number such as 3 has no decimal point. The longest such text fits the buffer easily.
        std::snprintf(buffer, sizeof buffer, "%.15g", value.ToDouble());
        return buffer;
    }
    default: return "?";
    }
}

std::string Children(const VBE::CNode* node, std::size_t from = 0, const char* separator = " ")
{
    std::string out;
    for (std::size_t i = from; i < node->ChildCount(); ++i) {
        // The separator goes before each item but the first, so no children give an empty string,
        // which Tagged relies on.
        if (i > from)
            out += separator;
        out += Dump(node->Child(i));
    }
    return out;
}

std::string Tagged(const char* tag, const VBE::CNode* node)
{
    const std::string inner = Children(node);
    // A node without children gives "(tag)" with no space before the bracket.
    return std::string("(") + tag + (inner.empty() ? "" : " " + inner) + ")";
}

const char* CompareName(std::uint8_t code)
{
    static const char* const names[] = {"?", "=", "<>", "<", "<=", ">", ">=", "Is", "Like"};
    // The bound is the last index of the table and has to grow with it. Code 4 gives "<=", while 0
    // and anything above 8 give "?".
    return code <= 8 ? names[code] : "?";
}

} // namespace vba_tree_dump_detail

std::string Dump(const VBE::CNode* node)
{
    using namespace vba_tree_dump_detail;
    // A null child still prints, so the children after it keep their position in the text.
    if (!node)
        return "null";
    if (VBE::NodeAs<CValue>(node))
        return ValueText(node->Value());
    // The temporary string lives until the return statement ends, and Tagged copies its characters
    // before that, so the pointer stays valid.
    if (const auto* op = VBE::NodeAs<CBinOpr>(node))
        return Tagged(Utf8(op->op).c_str(), node);
    if (VBE::NodeAs<CUnOpr>(node))
        return Tagged("neg", node);
    if (const auto* cmp = VBE::NodeAs<CCmp>(node))
        return Tagged(CompareName(cmp->code), node);
    // The prefix sets these apart from plain comparisons: code 6 gives "(is>= 5)" here and "(>= a
    // 5)" above.
    if (const auto* caseIs = VBE::NodeAs<CCaseIs>(node))
        return Tagged((std::string("is") + CompareName(caseIs->code)).c_str(), node);
    if (const auto* logical = VBE::NodeAs<CLogOpr>(node))
        return Tagged(Utf8(logical->op).c_str(), node);
    if (VBE::NodeAs<CNot>(node))
        return Tagged("not", node);
    if (VBE::NodeAs<CTo>(node))
        return Tagged("to", node);
    if (VBE::NodeAs<CByVal>(node))
        return Tagged("byval", node);
    if (VBE::NodeAs<CByRef>(node))
        return Tagged("byref", node);
    if (VBE::NodeAs<CNew>(node))
        return Tagged("new", node);
    if (const auto* named = VBE::NodeAs<CNamedArgument>(node))
        return Utf8(named->name) + ":=" + Children(node);
    if (VBE::NodeAs<CArgument>(node))
        return "_";
    if (const auto* evaluate = VBE::NodeAs<CEvaluate>(node))
        return "{" + Utf8(evaluate->text) + "}";
    if (const auto* label = VBE::NodeAs<CLabel>(node))
        return Utf8(label->name) + ":";
    if (const auto* call = VBE::NodeAs<CCall>(node)) {
        std::string out = Utf8(call->name);
        // A bare name stays "F", but the flag alone is enough for "F()", so the two can be told
        // apart. Arguments are joined by commas, as in "F(1,2)".
        if (call->hasParentheses || call->ChildCount() > 0)
            out += "(" + Children(node, 0, ",") + ")";
        return out;
    }
    if (const auto* object = VBE::NodeAs<CObject>(node)) {
        std::string out = object->startsWithDot ? "[." : "[";
        for (std::size_t i = 0; i < node->ChildCount(); ++i) {
            const auto* item = VBE::NodeAs<CCall>(node->Child(i));
            // A call with an empty name applies to the result before it and takes no dot: F(1)
            // followed by a nameless call with 2 gives "[F(1)(2)]", while A followed by B gives
            // "[A.B]".
            if (i > 0 && !(item && item->name.empty()))
                out += ".";
            out += Dump(node->Child(i));
        }
        return out + "]";
    }
    if (const auto* assign = VBE::NodeAs<CAssign>(node))
        return Tagged(assign->isSet ? "set" : "let", node);
    if (VBE::NodeAs<CIf>(node))
        return Tagged("if", node);
    if (VBE::NodeAs<CSelectCase>(node))
        return Tagged("select", node);
    if (VBE::NodeAs<CCase>(node))
        return Tagged("case", node);
    if (VBE::NodeAs<CWhile>(node))
        return Tagged("while", node);
    if (const auto* loop = VBE::NodeAs<CFor>(node))
        return Tagged(("for " + Utf8(loop->counter)).c_str(), node);
    if (VBE::NodeAs<CForEach>(node))
        return Tagged("foreach", node);
    // With a single child the flags are ignored and the tag is "do". Otherwise testAtTop picks the
    // prefix and until the ending, so false and true give "loop-until".
    if (const auto* loop = VBE::NodeAs<CDoLoop>(node))
        return Tagged(node->ChildCount() == 1 ? "do" : loop->testAtTop ? (loop->until ? "do-until" : "do-while")
                                      : (loop->until ? "loop-until" : "loop-while"),
                      node);
    if (VBE::NodeAs<CWith>(node))
        return Tagged("with", node);
    if (const auto* exit = VBE::NodeAs<CExit>(node))
        return "(exit " + std::to_string(exit->kind) + ")";
    if (const auto* onError = VBE::NodeAs<COnError>(node))
        return "(onerror " + std::to_string(onError->mode) + (onError->label.empty() ? "" : " " + Utf8(onError->label)) + ")";
    if (const auto* jump = VBE::NodeAs<CGoTo>(node))
        return "(goto " + Utf8(jump->label) + ")";
    if (const auto* resume = VBE::NodeAs<CResume>(node))
        return "(resume" + (resume->label.empty() ? "" : " " + Utf8(resume->label)) + ")";
    if (VBE::NodeAs<CError>(node))
        return Tagged("error", node);
    if (const auto* redim = VBE::NodeAs<CReDim>(node))
        return Tagged(("redim base" + std::to_string(redim->optionBase)).c_str(), node);
    // A CDimAsNew node also passes the CDim cast, so it is told apart inside this branch, and a
    // constant takes precedence over it. An array x of type Long with visibility 0 starts "(dim x
    // v0 as Long()".
    if (const auto* dim = VBE::NodeAs<CDim>(node)) {
        std::string tag = dim->isConstant ? "const " : (VBE::NodeAs<CDimAsNew>(node) ? "dimnew " : "dim ");
        tag += Utf8(dim->name) + " v" + std::to_string(dim->visibility);
        if (!dim->type.typeName.empty())
            tag += " as " + Utf8(dim->type.typeName);
        if (dim->type.isArray)
            tag += "()";
        return Tagged(tag.c_str(), node);
    }
    // Path, mode and record length are dumped from their own fields, not through Children. The
    // length appears only when set.
    if (const auto* open = VBE::NodeAs<COpen>(node))
        return "(open " + Dump(open->path.get()) + " " + Dump(open->mode.get()) + " " + Utf8(open->fileNumber) +
               " a" + std::to_string(open->access) + " l" + std::to_string(open->lock) +
               (open->recordLength ? " len " + Dump(open->recordLength.get()) : "") + ")";
    // The shared cast comes first, then the narrower ones choose the tag; whatever matches none of
    // the three is "write".
    if (const auto* file = VBE::NodeAs<CFileOperand>(node)) {
        const char* tag = VBE::NodeAs<CLine>(node)    ? "lineinput"
                          : VBE::NodeAs<CInput>(node) ? "input"
                          : VBE::NodeAs<CPrint>(node) ? "print"
                                                      : "write";
        return std::string("(") + tag + " " + Utf8(file->fileNumber) + " " + Dump(file->operand.get()) + ")";
    }
    if (const auto* file = VBE::NodeAs<CClose>(node))
        return "(close " + Utf8(file->fileNumber) + ")";
    // Whatever no cast above matched prints as a block, so a new node type without a branch shows
    // up here as braces around its children.
    return "{" + Children(node, 0, "; ") + "}";
}

} // namespace VbaTest
