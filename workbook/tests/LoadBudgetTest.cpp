#include "workbook/LoadBudget.h"

#include "workbook/tests/WorkbookTestSupport.h"

#include "foundation/SerializationError.h"

#include <cstdint>
#include <limits>

namespace WorkbookTest {

class LoadBudgetBytes : public CWorkbookFixture {};

// The bytes a load may make: the cell whose weight would pass them is
// refused, and none before it, whether the cells come one by one or as one
// count; a count whose bytes pass what 64 bits hold is refused too.
TEST_F(LoadBudgetBytes, TheFirstCellPastTheBytesIsRefused)
{
    const std::uint64_t weight = WbLib::LoadWeight(WbLib::LoadKind::Cells);
    ASSERT_GT(weight, 1u);
    const struct {
        std::uint64_t bytes;
        std::uint64_t fit;
    } cases[] = {{weight * 10, 10}, {weight * 11 - 1, 10}, {weight - 1, 0}, {weight, 1}};
    for (const auto& c : cases) {
        WbLib::SetLoadLimits(*book, {WbLib::DefaultLoadItemBudget, WbLib::DefaultLoadTextBudget, c.bytes});
        WbLib::CLoadBudget oneByOne(*book);
        for (std::uint64_t i = 0; i < c.fit; ++i)
            EXPECT_NO_THROW(oneByOne.SpendItems(1)) << c.bytes << " bytes, cell " << i;
        EXPECT_THROW(oneByOne.SpendItems(1), Serialization::CException) << c.bytes << " bytes";
        EXPECT_EQ(oneByOne.Bytes(), c.fit * weight);

        WbLib::CLoadBudget atOnce(*book);
        EXPECT_THROW(atOnce.SpendItems(c.fit + 1), Serialization::CException) << c.bytes << " bytes";
        EXPECT_NO_THROW(atOnce.SpendItems(c.fit)) << c.bytes << " bytes";
    }
    WbLib::CLoadBudget budget(*book);
    EXPECT_THROW(budget.Spend(WbLib::LoadKind::Cells, std::numeric_limits<std::uint64_t>::max() / weight + 1),
                 Serialization::CException);
    EXPECT_EQ(budget.Bytes(), 0u);
}

} // namespace WorkbookTest
