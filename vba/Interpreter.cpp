// The tree-walking interpreter: what its parts share (comparing evaluated
// operands, the linked call of a path) and the text of a node for messages.
// Expressions, calls, stores and statements each have a file of their own.

#include "vba/InterpreterDetail.h"

namespace VBE::Interpreter {

// Either operand may arrive as a bare number: its flag says so, and its variant is then only a
// place to put it. Both variants may be overwritten here, so a caller must not pass one whose old
// value it still needs.
bool CompareEvaluated(bool leftNumber, double a, _st_variant& left, bool rightNumber, double b, _st_variant& right,
                      std::uint8_t code, const CNode& node)
{
    if (leftNumber)
        left = a;
    if (rightNumber)
        right = b;
    // An error value has no order, so it is stopped before Compare sees it. The false returned
    // then is not an answer to the comparison: the raised error is what tells the two apart.
    if (left.IsError() || right.IsError()) {
        CEngine::Instance().RaiseError(u"Type mismatch", &node, 95);
        return false;
    }
    return Compare(left, code, right);
}

const Nodes::CCall* LinkedCallOf(const Nodes::CObject& path)
{
    // A leading dot makes even a single item a member of the With object, so such a path is turned
    // away along with longer ones.
    const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
    if (!first || first->Kind() != NodeKind::Call)
        return nullptr;
    const auto* call = static_cast<const Nodes::CCall*>(first);
    // A target alone is not enough: an item also marked as an enum type, an enum field or a
    // built-in is refused, so a caller that gets a pointer may use its target at once.
    return call->target && !call->enumType && !call->enumField && call->builtin == CBuiltinFunctions::InvalidId
               ? call
               : nullptr;
}

using namespace vba_interpreter_detail;

// For children that may be absent: a null one gives empty text, where Render needs a node to refer
// to.
std::u16string RenderChild(const CNode& node, std::size_t index)
{
    return node.Child(index) ? Render(*node.Child(index)) : std::u16string();
}

// Tries the node kinds in turn and builds the text by recursion, the first match returning. Blocks
// are left out: a loop, If or Select Case gives only its heading.
std::u16string Render(const CNode& node)
{
    if (const auto* path = NodeAs<CObject>(&node)) {
        std::u16string text = path->startsWithDot ? u"." : u"";
        for (std::size_t i = 0; i < path->ChildCount(); ++i) {
            const auto* item = NodeAs<CCall>(path->Child(i));
            if (!item)
                continue;
            if (!item->name.empty()) {
                // The dot goes by the item's position, so the first item gets none beyond the one
                // startsWithDot wrote: .A.B(1) is "." then "A", then ".B" and "(1)".
                if (i > 0)
                    text += u'.';
                text += item->name;
            }
            if (item->ChildCount()) {
                text += u'(';
                for (std::size_t a = 0; a < item->ChildCount(); ++a) {
                    // The comma is written before looking at the child, so an omitted argument
                    // keeps its place: children 1, null, 3 give (1, , 3).
                    if (a)
                        text += u", ";
                    if (item->Child(a))
                        text += Render(*item->Child(a));
                }
                text += u')';
            }
        }
        return text;
    }
    if (const auto* assign = NodeAs<CAssign>(&node)) {
        if (assign->ChildCount() < 2)
            return assign->Child(0) ? Render(*assign->Child(0)) : std::u16string();
        std::u16string text = assign->isSet ? u"Set " : u"";
        text += Render(*assign->Child(0)) + u" = ";
        // The New is written out here because Render of a New under an assignment climbs to its
        // parent, which would come back to this line without end.
        if (const auto* creation = NodeAs<CNew>(assign->Child(1)))
            return text + u" New " + (creation->Child(0) ? Render(*creation->Child(0)) : std::u16string());
        return text + Render(*assign->Child(1));
    }
    if (const auto* op = NodeAs<CBinOpr>(&node))
        return Render(*node.Child(0)) + u" " + (op->op == u"%" ? std::u16string(u" Mod ") : op->op) + u" " +
               Render(*node.Child(1));
    // A New within an expression (Take New Item) is written where it stands:
    // its parent's text would write the New again, and again.
    if (NodeAs<CNew>(&node) && node.Parent() && !NodeAs<CAssign>(node.Parent()))
        return u"New " + RenderChild(node, 0);
    // A call item is shown as the whole path it stands in. The path branch above reads its items
    // directly, as passing them to Render would climb back up here forever.
    if (NodeAs<CCall>(&node) || NodeAs<CNew>(&node))
        return node.Parent() ? Render(*node.Parent()) : std::u16string();
    if (NodeAs<CNot>(&node))
        return u"Not " + Render(*node.Child(0));
    if (const auto* cmp = NodeAs<CCmp>(&node)) {
        // Indexed by the comparison code, so code 5 gives >. The test against 8, the last index,
        // keeps a larger code from reading past the table.
        static const char16_t* const names[] = {u"", u"=", u"<>", u"<", u"<=", u">", u">=", u"Is", u"Like"};
        return Render(*node.Child(0)) + u" " + (cmp->code <= 8 ? names[cmp->code] : u"") + u" " +
               Render(*node.Child(1));
    }
    if (const auto* function = NodeAs<CFunction>(&node))
        return function->name;
    if (const auto* dim = NodeAs<CDim>(&node))
        return NodeAs<CDimAsNew>(&node) ? u"Dim " + dim->name + u" As New " + dim->type.typeName : u"Dim " + dim->name;
    if (NodeAs<CValue>(&node))
        return node.Value().IsString() ? u"\"" + std::u16string(node.Value().GetString()) + u"\""
                                       : TextOf(node.Value());
    if (NodeAs<CWhile>(&node))
        return u"While " + Render(*node.Child(0));
    if (NodeAs<CForEach>(&node))
        return u"For Each " + RenderChild(node, 0) + u" In " + RenderChild(node, 1);
    if (const auto* loop = NodeAs<CFor>(&node)) {
        std::u16string text = u"For " + loop->counter + u" = " + RenderChild(node, 0) + u" To " + RenderChild(node, 1);
        // Only with four children is the third one the step; with fewer, the heading ends at the
        // To value.
        return node.ChildCount() == 4 ? text + u" Step " + RenderChild(node, 2) : text;
    }
    if (NodeAs<CIf>(&node))
        return u"If " + RenderChild(node, 0) + u" Then";
    if (NodeAs<CSelectCase>(&node))
        return u"Select Case " + RenderChild(node, 0);
    if (NodeAs<CWith>(&node))
        return u"With " + RenderChild(node, 0);
    if (const auto* loop = NodeAs<CDoLoop>(&node)) {
        // With fewer than two children the loop has no condition, and child 0 must not be shown as
        // one.
        if (node.ChildCount() < 2)
            return u"Do";
        return std::u16string(loop->testAtTop ? u"Do " : u"Loop ") + (loop->until ? u"Until " : u"While ") +
               RenderChild(node, 0);
    }
    if (NodeAs<CLogOpr>(&node))
        return RenderChild(node, 0) + u" " + (Utils::EqualsNoCase(static_cast<const CLogOpr&>(node).op, u"and") ? u"And" : u"Or") + u" " +
               RenderChild(node, 1);
    if (NodeAs<CUnOpr>(&node))
        return u"-" + Render(*node.Child(0));
    if (const auto* named = NodeAs<CNamedArgument>(&node))
        return named->name + u":=" + (node.Child(0) ? Render(*node.Child(0)) : std::u16string());
    if (NodeAs<CError>(&node))
        return u"Error " + Render(*node.Child(0));
    // Any other kind has no text, so callers must accept an empty result.
    return {};
}

} // namespace VBE::Interpreter
