// Finding the file format of an extension or a format name.

#include "WorkbookTestSupport.h"

#include "workbook/Serialization.h"

#include <gtest/gtest.h>

namespace {

using StorageLookup = WorkbookTest::CWorkbookFixture;

TEST_F(StorageLookup, KeysMatchWholeExtensionsIgnoringCase)
{
    const auto xlsx = Register(u".xlsx");
    const auto xml = Register(u".xml");
    const auto laterXml = Register(u".xml");
    const std::int32_t xlsxIndex = Serialization::FindStorageIndex(u".xlsx");
    // A miss gives -1, so without this stop the next comparison could pass on two misses. Any
    // index from 0 up will do, as the position itself is not under test.
    ASSERT_GE(xlsxIndex, 0);
    EXPECT_EQ(Serialization::FindStorageIndex(u".XLSX"), xlsxIndex);
    EXPECT_EQ(Serialization::FindStorage(u".XLSX"), xlsx.Get());
    EXPECT_EQ(Serialization::FindStorage(u".xml"), xml.Get()) << "the earlier of two";
    // Near misses: no dot, empty, never registered here, and a trailing space, which is not
    // trimmed.
    for (const char16_t* missing : {u"xlsx", u"", u".abc", u".xlsx "}) {
        EXPECT_EQ(Serialization::FindStorage(missing), nullptr) << Utils::ToUtf8(missing);
        EXPECT_EQ(Serialization::FindStorageIndex(missing), -1);
    }
}

} // namespace
