#pragma once
// The calculation engine of a book: the formula library's engine, with calls
// of functions the registry does not know handed to the VBA project's
// function procedures of the same name.

#include "formula/CalculationEngine.h"

#include <cstdint>

namespace WbLib {

class CBookImpl;

class CEngine : public CCalculationEngine {
public:
    explicit CEngine(CBookImpl& book);

    // A VBA function procedure named as the book's table of unknown function
    // names says; #NAME? when the project has none.
    void CallUserFunction(const CalculationTree::CItem& call, FunctionFactory::CCallContext& context) override;
    // Whether the VBA project has a procedure for the entry of the table of
    // unknown function names.
    bool HasUserFunction(std::uint16_t index) const;

private:
    CBookImpl& m_bookImpl;
};

} // namespace WbLib
