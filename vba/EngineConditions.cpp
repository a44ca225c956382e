// The engine's evaluation of "#If" conditions: the condition is linked
// against MAC, VBA7, WIN32, QVR and the "#Const" values so far, and run as
// a VBA expression.

#include "vba/ConditionEvaluator.h"
#include "vba/Engine.h"
#include "vba/Interpreter.h"

#include "foundation/CharCase.h"

namespace VBE {

namespace vba_engine_conditions_detail {

// Decides whether an "#If" branch counts as true by running its parsed condition through the
// ordinary interpreter. Evaluate fills a throwaway scope with the predefined names and constants,
// links the names in the tree to that scope, then evaluates the tree in a temporary call context
// whose locals come from it. InstallConditionEvaluator hands the compiler one shared instance,
// which has no fields of its own.
class CEngineConditionEvaluator : public VbCompiler::CConditionEvaluator {
public:
    bool Evaluate(const CNode& condition, const VbCompiler::ConditionalConstants& constants,
                  Spreadsheet::Book* book) const override
    {
        auto scope = std::make_shared<CVariableContainer>();
        const auto define = [&](std::u16string_view name, const _st_variant& value) {
            CVariable* variable = scope->Get(scope->Declare(name, u""));
            variable->value = value;
            variable->perCall = true;
        };
        define(u"MAC", _st_variant(false));
        define(u"VBA7", _st_variant(true));
        define(u"WIN32", _st_variant(true));
        define(u"QVR", _st_variant(true));
        for (const auto& constant : constants)
            if (constant)
                define(constant->name, constant->value);
        // Give each lone name its variable; unknown names stay Empty.
        std::vector<const CNode*> pending{&condition};
        while (!pending.empty()) {
            const CNode* node = pending.back();
            pending.pop_back();
            for (const auto& child : node->Children())
                if (child)
                    pending.push_back(child.get());
            const auto* path = NodeAs<Nodes::CObject>(node);
            // The link is written into the tree although the condition is const. Each evaluation
            // has a new scope, so an index left by an earlier one must be replaced.
            auto* item = path && path->ChildCount() ? const_cast<Nodes::CCall*>(NodeAs<Nodes::CCall>(path->Child(0)))
                                                    : nullptr;
            if (item && !path->startsWithDot) {
                item->variableIndex = scope->Find(item->name);
                if (item->variableIndex == InvalidIndex)
                    item->variableIndex = scope->Declare(item->name, u"");
                CVariable* variable = scope->Get(item->variableIndex);
                variable->perCall = true;
                item->constantVariable = variable->isConstant;
            }
        }
        CEngine& engine = CEngine::Instance();
        CCallContext context(book);
        // Comes after the loop above, which may still add variables to the scope.
        context.InitLocals(scope);
        CContextScope pushed(context);
        COnErrorStateSaver saver;
        // The condition starts with a fresh error state, so an On Error of code already running
        // does not apply to it.
        engine.OnErrorState() = COnErrorState();
        try {
            const _st_variant value = Interpreter::Evaluate(condition);
            return value.Type() == VariantType::Boolean ? value.ToBool() : value.ToDouble() != 0;
        } catch (const Spreadsheet::Vba::Error&) {
            // A condition that raises a VBA error counts as false; other exceptions pass through.
            return false;
        }
    }
};

} // namespace vba_engine_conditions_detail

void InstallConditionEvaluator()
{
    // Static, so the pointer given to the compiler stays valid after this function returns.
    static const vba_engine_conditions_detail::CEngineConditionEvaluator evaluator;
    VbCompiler::SetDefaultConditionEvaluator(&evaluator);
}

} // namespace VBE
