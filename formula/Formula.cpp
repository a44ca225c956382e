/*
 * Supplies the class's cast identity and a default StoreNumber that goes through Store.
 */
#include "formula/Formula.h"

#include "foundation/Cast.h"
#include "foundation/Variant.h"

unsigned CFormula::TypeId() noexcept
{
    return Spreadsheet::Cast::TypeIdOf<CFormula>();
}

bool CFormula::StoreNumber(double value) { return Store(_st_variant(value)); }
