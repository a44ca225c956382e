#pragma once
// Evaluation of "#If" conditions. The engine evaluates them as VBA
// expressions; until it is plugged in, the literal evaluator answers.

#include "vba/Node.h"

#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace VbCompiler {

// One "#Const": its name as written and the value it stores.
struct ConditionalConstant {
    std::u16string name;
    _st_variant value;
};
using ConditionalConstants = std::vector<std::shared_ptr<ConditionalConstant>>;

class CConditionEvaluator {
public:
    virtual ~CConditionEvaluator() = default;
    // The condition's value as a Boolean, seeing MAC = False, VBA7, WIN32 and
    // QVR = True and the constants defined so far.
    virtual bool Evaluate(const VBE::CNode& condition, const ConditionalConstants& constants,
                          Spreadsheet::Book* book) const = 0;
};

// Reads literals, Booleans, the predefined and the defined constants (names
// ignoring case, the latest definition first), Not, And and Or; anything
// else is Empty.
class CLiteralConditionEvaluator : public CConditionEvaluator {
public:
    bool Evaluate(const VBE::CNode& condition, const ConditionalConstants& constants,
                  Spreadsheet::Book* book) const override;
};

// The evaluator the compile entry uses when none is given: the engine once
// it registers, else a literal evaluator.
const CConditionEvaluator& DefaultConditionEvaluator();
// Registers the default evaluator (null restores the literal one); the
// evaluator must outlive its registration.
void SetDefaultConditionEvaluator(const CConditionEvaluator* evaluator);

} // namespace VbCompiler
