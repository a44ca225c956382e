/*
 * Takes one off the count, asserting first that it is not already zero.
 */
#include "foundation/ReferenceCounter.h"

#include "foundation/Assert.h"

namespace Spreadsheet {

void ReferenceCounter::Release()
{
    Utils::Assert(m_count != 0, u"Release:Invalid Reference Count");
    --m_count;
}

} // namespace Spreadsheet
