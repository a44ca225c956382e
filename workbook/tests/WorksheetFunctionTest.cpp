// VBA's WorksheetFunction members through the book's function registry.

#include "WorkbookTestSupport.h"

#include "workbook/WorksheetFunction.h"

#include "foundation/Object.h"
#include "model/Book.h"
#include "model/Datasheet.h"

#include <gtest/gtest.h>

namespace {

// A VBA Range object as the fake engine makes it.
class CFakeRange : public Spreadsheet::Object {
public:
    explicit CFakeRange(const _st_ref& area) : reference(area) {}
    // Answers no type question at all, so the engine below recognises a range by dynamic_cast
    // instead.
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    _st_ref reference;
};

// Code of the book runs while current is set.
class CRunningVba : public WorkbookTest::CRecordingVba {
public:
    Spreadsheet::Book* CurrentBook() const override { return current; }
    // For a value that holds no fake range this returns false and leaves reference as it was.
    bool RangeReference(const _st_variant& value, _st_ref& reference) const override
    {
        const auto* range = dynamic_cast<const CFakeRange*>(value.GetObject());
        if (range)
            reference = range->reference;
        return range != nullptr;
    }
    _st_variant NewRange(Spreadsheet::Book&, const _st_ref& reference) override
    {
        _st_variant object;
        object.SetObject(new CFakeRange(reference), false);
        return object;
    }

    // Null means that no code is running; the last test clears it to see calls refused.
    Spreadsheet::Book* current = nullptr;
};

class WorksheetFunctionTest : public WorkbookTest::CWorkbookFixture {
protected:
    WorksheetFunctionTest() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1")))
    {
        // Replaces the recording engine that the base constructor installed.
        WbLib::InstallVbaEngine(&running);
        running.current = book.Get();
        for (std::int32_t row = 0; row < 3; ++row)
            sheet.GetCell(row, 0, true)->SetValue(static_cast<double>(row + 1));
    }
    // The base engine goes back in because running is destroyed before the base destructor
    // releases the book; otherwise the installed pointer would dangle during that time.
    ~WorksheetFunctionTest() override { WbLib::InstallVbaEngine(&vba); }

    // Rows are zero-based and inclusive, always in column A: Range(0, 2) is A1:A3, which the
    // constructor fills with 1, 2 and 3.
    _st_variant Range(std::int32_t r1, std::int32_t r2) { return running.NewRange(*book, _st_ref(sheet.SheetIndex(), r1, r2, 0, 0)); }

    CRunningVba running;
    WbLib::CWorksheetFunction functions;
    Spreadsheet::Datasheet& sheet;
};

// Sum gives 1 + 2 + 3 + 10 = 16. INDEX with 2 picks the second cell, A2, and must return it as a
// range object, at zero-based row 1 and column 0, not as its value.
TEST_F(WorksheetFunctionTest, RangesGoInAsReferencesAndComeBackAsRanges)
{
    _st_variant result;
    ASSERT_TRUE(functions.CallMember(u"Sum", {Range(0, 2), _st_variant(10.0)}, result));
    EXPECT_EQ(result, _st_variant(16.0));

    ASSERT_TRUE(functions.CallMember(u"INDEX", {Range(0, 2), _st_variant(2.0)}, result));
    const auto* range = dynamic_cast<const CFakeRange*>(result.GetObject());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->reference.range, _st_range({1, 0}, {1, 0}));
}

TEST_F(WorksheetFunctionTest, UnknownNamesAreLookedUpOnceAndNothingRunsWithoutCode)
{
    _st_variant result;
    // The counter is static and other tests may have raised it, so only the difference is checked.
    // The second spelling differs just in case and must add no lookup.
    const std::uint32_t before = WbLib::CWorksheetFunction::LookupCount();
    EXPECT_FALSE(functions.CallMember(u"NoSuchFunction", {}, result));
    EXPECT_FALSE(functions.CallMember(u"nosuchfunction", {}, result));
    EXPECT_EQ(WbLib::CWorksheetFunction::LookupCount(), before + 1);

    // Sum is a known function, so this failure comes from the missing current book and not from
    // the name.
    running.current = nullptr;
    EXPECT_FALSE(functions.CallMember(u"Sum", {_st_variant(1.0)}, result));
}

} // namespace
