#include "workbook/FileDialogExtension.h"

#include "foundation/Utf.h"
#include "model/Storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace WorkbookTest {

using WbLib::DefExtFromFilter;

// The filter text the application's dialogs get from the registered storages.
TEST(FileDialogDefExt, FollowsThePickedPairOfTheStoragesFilter)
{
    Spreadsheet::Storages storages;
    storages.Add(u".xls", u"Old workbook", Spreadsheet::MakeShared<Spreadsheet::Storage>());
    storages.Add(u".xlsx", u"Workbook", Spreadsheet::MakeShared<Spreadsheet::Storage>());
    storages.Add(u".xml", u"XML book", Spreadsheet::MakeShared<Spreadsheet::Storage>());
    const std::u16string filter = storages.FileFilter(true, u"");
    ASSERT_EQ(filter.substr(0, filter.find(u'|')), u"All supported formats (*.xls;*.xlsx;*.xml)");

    struct Case {
        std::int32_t index;
        std::optional<std::u16string> extension;
    };
    const Case cases[] = {
        // The first pair lists every format: only its first pattern counts.
        {0, u"xls"},
        {1, u"xls"},
        {-1, u"xls"},
        {std::numeric_limits<std::int32_t>::min(), u"xls"},
        {2, u"xls"},
        {3, u"xlsx"},
        {4, u"xml"},
        {5, std::nullopt},
        {std::numeric_limits<std::int32_t>::max(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefExtFromFilter(filter, c.index), c.extension) << "index " << c.index;
}

TEST(FileDialogDefExt, PatternsAndListShapes)
{
    struct Case {
        std::u16string_view filter;
        std::int32_t index;
        std::optional<std::u16string> extension;
    };
    const Case cases[] = {
        {u"All files (*.*)|*.*||", 1, u"*"},
        {u"XML|*.xml||", 1, u"xml"},
        {u"Text|txt||", 1, u"txt"},       // no asterisk and no full stop: taken whole
        {u"Text|.txt||", 1, u"txt"},      // a leading full stop alone
        {u"Any|*||", 1, u""},             // nothing after the asterisk
        {u"Dots|*..x||", 1, u".x"},       // only one full stop is skipped
        {u"Empty|||", 1, u""},            // an empty pattern sets an empty extension
        {u"A|*.a||B|*.b||", 2, std::nullopt}, // the list ends at the empty description
        {u"|*.a||", 1, std::nullopt},     // the selected pair has no description
        {u"", 1, std::nullopt},
        {u"A|*.a|B|*.b", 2, u"b"},        // a list cut short ends where its text ends
        {u"A|*.a|B", 2, u""},
        {u"A|*.a", 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefExtFromFilter(c.filter, c.index), c.extension)
            << Utils::ToUtf8(c.filter) << " index " << c.index;
}

} // namespace WorkbookTest
