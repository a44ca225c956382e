/*
 * Checks that a list of embedded objects keeps each object's sheet pointer in step with
 * membership, and that an object stores its bytes and names unchanged.
 */
#include "FakeBook.h"
#include "model/OleObject.h"
#include "model/Sheet.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;

TEST(OleObjectTest, ListSetsAndClearsTheSheet)
{
    Testing::FakeBook book;
    Sheet sheet(&book, 1);
    OleObjects list(&sheet);
    auto object = MakeShared<OleObject>();
    EXPECT_EQ(object->ShapeId(), -1);
    EXPECT_EQ(object->GetSheet(), nullptr);
    list.Insert(object);
    EXPECT_EQ(object->GetSheet(), &sheet);
    list.RemoveAt(0);
    EXPECT_EQ(object->GetSheet(), nullptr);
    // The test holds its own reference, so the object outlives its removal and its pointer can
    // still be read.
    list.Insert(object);
    list.Clear();
    EXPECT_EQ(object->GetSheet(), nullptr);
}

TEST(OleObjectTest, BytesAreKeptExactly)
{
    // A compound-file header with embedded zeros and high bytes.
    std::vector<uint8_t> bytes = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x00, 0x00, 0xFF, 0x7F};
    // The cast keeps the low eight bits, so 9 * 31 = 279 is stored as 23.
    for (int i = 0; i < 4096; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 31));
    OleObject object;
    object.SetData(bytes);
    object.SetProgId(u"Package");
    object.SetFileName(u"report.docx");
    EXPECT_EQ(object.Data(), bytes);
    EXPECT_EQ(object.ProgId(), u"Package");
    EXPECT_EQ(object.FileName(), u"report.docx");
}
