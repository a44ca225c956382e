/*
 * Works out an #If condition by walking its syntax tree recursively: each node yields a variant,
 * and the root's value is turned into a Boolean at the end. The second half keeps one process-wide
 * evaluator pointer, which callers read through a getter that falls back to the tree walk.
 */
#include "vba/ConditionEvaluator.h"

#include "vba/Nodes.h"

#include "foundation/CharCase.h"

namespace VbCompiler {

namespace vba_condition_detail {

const CConditionEvaluator* g_defaultEvaluator = nullptr;

_st_variant ValueOf(const VBE::CNode* node, const ConditionalConstants& constants, unsigned depth)
{
    using namespace VBE::Nodes;
    // Bounds the recursion: the root is at depth 0, so a node nested 65 levels below it gives
    // Empty instead of using more stack.
    if (!node || depth > 64)
        return {};
    ++depth;
    if (const auto* value = VBE::NodeAs<CValue>(node))
        return value->Value();
    if (const auto* object = VBE::NodeAs<CObject>(node)) {
        const auto* call = object->ChildCount() == 1 ? VBE::NodeAs<CCall>(object->Child(0)) : nullptr;
        if (!call || object->startsWithDot || call->ChildCount() != 0)
            return {};
        // Searched before the predefined names, so a #Const named VBA7 overrides the built-in
        // True.
        for (auto it = constants.rbegin(); it != constants.rend(); ++it)
            if (*it && Utils::EqualsNoCase((*it)->name, call->name))
                return (*it)->value;
        if (call->name == u"MAC")
            return _st_variant(false);
        if (call->name == u"VBA7" || call->name == u"WIN32" || call->name == u"QVR")
            return _st_variant(true);
        return {};
    }
    if (VBE::NodeAs<CNot>(node))
        return _st_variant(!ValueOf(node->Child(0), constants, depth).ToBool());
    if (const auto* logical = VBE::NodeAs<CLogOpr>(node)) {
        const bool left = ValueOf(node->Child(0), constants, depth).ToBool();
        const bool right = ValueOf(node->Child(1), constants, depth).ToBool();
        // Combines truth values, not bits: 1 And 2 gives True.
        return _st_variant(logical->op == u"and" ? left && right : left || right);
    }
    return {};
}

} // namespace vba_condition_detail

bool CLiteralConditionEvaluator::Evaluate(const VBE::CNode& condition, const ConditionalConstants& constants,
                                          Spreadsheet::Book*) const
{
    return vba_condition_detail::ValueOf(&condition, constants, 0).ToBool();
}

const CConditionEvaluator& DefaultConditionEvaluator()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const CLiteralConditionEvaluator literal;
    return vba_condition_detail::g_defaultEvaluator ? *vba_condition_detail::g_defaultEvaluator : literal;
}

void SetDefaultConditionEvaluator(const CConditionEvaluator* evaluator)
{
    vba_condition_detail::g_defaultEvaluator = evaluator;
}

} // namespace VbCompiler
