#include "formula/Formula.h"

#include "foundation/Cast.h"

unsigned CFormula::TypeId() noexcept
{
    return Spreadsheet::Cast::TypeIdOf<CFormula>();
}
