#pragma once
// The calculation engine of a book: the formula library's engine, with calls
// of functions the registry does not know handed to the VBA project's
// function procedures of the same name.

#include "formula/CalculationEngine.h"

#include <cstdint>
#include <vector>

namespace WbLib {

class CBookImpl;

class CEngine : public CCalculationEngine {
public:
    explicit CEngine(CBookImpl& book);

    // A VBA function procedure named as the book's table of unknown function
    // names says; #NAME? when the project has none. A reference argument
    // reaches it as a Range object once its cells are calculated.
    void CallUserFunction(const CalculationTree::CItem& call, FunctionFactory::CCallContext& context) override;
    // Whether the VBA project has a procedure for the entry of the table of
    // unknown function names. The project is asked once per entry.
    bool HasUserFunction(std::uint16_t index) const;
    // Forgets the project's answers, so the next calls ask again (the book's
    // code was let run after they were given); true when one was "none".
    bool ForgetUserFunctions();

private:
    enum : std::uint8_t { NotAsked, Missing, Found };

    CBookImpl& m_bookImpl;
    mutable std::vector<std::uint8_t> m_userFunctions;
};

} // namespace WbLib
