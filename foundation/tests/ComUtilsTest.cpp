/*
 * Exercises the path-based helpers over compound files, with the files built in memory. Data is
 * written through paths that create the storages on the way, then read back from the same file or
 * from a saved copy. Failures are caught as CError and compared by code and text. The last test
 * covers the stream wrapper, whose position decides how long a written stream ends up.
 */
#include "foundation/ComUtils.h"

#include <gtest/gtest.h>

using namespace ComUtils;
using Platform::CompoundAccess;
using Platform::CompoundErrorCode;
using Platform::CompoundFile;

namespace {

// Sizes the buffer from the stream itself; a missing stream throws from OpenStream before anything
// is read.
std::vector<uint8_t> ReadAll(const Storage& storage, std::u16string_view path)
{
    Platform::CompoundStream stream = OpenStream(storage, path);
    std::vector<uint8_t> bytes(stream.Size());
    stream.Read(bytes.data(), bytes.size());
    return bytes;
}

// Runs the action and hands back the CError it throws. If nothing is thrown the test is marked as
// failed, and the returned code 0 only lets it continue; other exceptions pass through.
template <typename Action>
CError ErrorOf(Action&& action)
{
    try {
        action();
    } catch (const CError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return CError(0, u"");
}

} // namespace

TEST(ComUtils, StreamPathsCreateStoragesAndReadBack)
{
    const CompoundFile file = CompoundFile::Create();
    const Storage root = file.Root();
    WriteStream(root, u"_VBA_PROJECT_CUR\\VBA\\dir", {1, 2, 3});
    // Names ignore case and both slashes separate, so this lands in the storage created by the
    // line before.
    WriteStream(root, u"_vba_project_cur/PROJECT", {4});
    WriteStream(root, u"Workbook", std::vector<uint8_t>(5000, 7));

    const std::vector<uint8_t> saved = file.SaveToBytes();
    const CompoundFile copy = CompoundFile::FromBytes(saved.data(), saved.size(), CompoundAccess::Read);
    EXPECT_EQ(ReadAll(copy.Root(), u"_VBA_PROJECT_CUR\\vba\\DIR"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadAll(copy.Root(), u"_VBA_PROJECT_CUR\\PROJECT"), std::vector<uint8_t>{4});
    EXPECT_EQ(ReadAll(copy.Root(), u"Workbook").size(), 5000u);
    EXPECT_TRUE(HasElement(OpenStorage(copy.Root(), u"_VBA_PROJECT_CUR"), u"vba"));

    // Rewriting replaces the whole contents, an empty buffer included.
    WriteStream(root, u"Workbook", {9, 9});
    EXPECT_EQ(ReadAll(root, u"Workbook"), (std::vector<uint8_t>{9, 9}));
    WriteStream(root, u"Workbook", {});
    EXPECT_TRUE(ReadAll(root, u"Workbook").empty());
}

TEST(ComUtils, DestroyAndClear)
{
    const CompoundFile file = CompoundFile::Create();
    const Storage root = file.Root();
    WriteStream(root, u"A\\x", {1});
    WriteStream(root, u"B", {2});
    WriteStream(root, u"C", {3});
    // The lower-case name removes "B" and leaves its neighbours alone.
    DestroyElement(root, u"b");
    EXPECT_FALSE(HasElement(root, u"B"));
    EXPECT_TRUE(HasElement(root, u"C"));

    // Removes A although it still contains a stream.
    ClearStorage(root);
    EXPECT_TRUE(root.Elements().empty());
    EXPECT_EQ(ErrorOf([&] { DestroyElement(root, u"A"); }).Code(), static_cast<int>(CompoundErrorCode::NotFound));
}

TEST(ComUtils, FailuresThrowErrorsWithText)
{
    // The image is built in a writable file first, because the read-only one opened from it below
    // refuses every write.
    const std::vector<uint8_t> bytes = [] {
        const CompoundFile file = CompoundFile::Create();
        WriteStream(file.Root(), u"S\\Stream", {1});
        return file.SaveToBytes();
    }();
    const CompoundFile readOnly = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read);

    const CError missing = ErrorOf([&] { OpenStream(readOnly.Root(), u"S\\Other"); });
    EXPECT_EQ(missing.Code(), static_cast<int>(CompoundErrorCode::NotFound));
    // The text names the failing function and only the last part of the path.
    EXPECT_EQ(GetErrorText(missing), u"OpenStream: No stream named 'Other'");

    EXPECT_EQ(ErrorOf([&] { OpenOrCreateStorage(readOnly.Root(), u"New"); }).Code(),
              static_cast<int>(CompoundErrorCode::AccessDenied));
    EXPECT_EQ(ErrorOf([&] { WriteStream(readOnly.Root(), u"S\\Stream", {2}); }).Code(),
              static_cast<int>(CompoundErrorCode::AccessDenied));
    // A stream where a storage is wanted cannot be replaced by one.
    EXPECT_EQ(ErrorOf([&] { OpenOrCreateStream(CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::ReadWrite).Root(), u"S\\Stream\\x"); }).Code(),
              static_cast<int>(CompoundErrorCode::AlreadyExists));

    // An error without text of its own gets one from its code; an unknown code is shown as a
    // number.
    EXPECT_EQ(GetErrorText(CError(static_cast<int>(CompoundErrorCode::Corrupt), u"")), u"The file is not a valid compound file.");
    EXPECT_EQ(GetErrorText(CError(99, u"")), u"Unknown error: 99");
    EXPECT_STREQ(CError(99, u"").what(), "Unknown error: 99");
}

TEST(ComUtils, StreamWrapperReadsWritesAndCutsAtFinish)
{
    const CompoundFile file = CompoundFile::Create();
    const Storage root = file.Root();
    WriteStream(root, u"Data", std::vector<uint8_t>(100, 0xAA));
    {
        Stream::CImpl writer(OpenOrCreateStream(root, u"Data"));
        const uint8_t record[] = {1, 2, 3, 4, 5};
        writer.Write(record, sizeof record);
        writer.Seek(2);
        // Overwrites the third byte, giving 1 2 1 4 5 with the position at 3. The cut then drops
        // 4, 5 and the remaining 0xAA bytes.
        writer.Write(record, 1);
        EXPECT_EQ(writer.GetPosition(), 3u);
    } // finishing cuts the stream at the position
    EXPECT_EQ(ReadAll(root, u"Data"), (std::vector<uint8_t>{1, 2, 1}));

    Stream::CImpl reader(OpenStream(root, u"Data"));
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // A read of zero bytes is allowed and does not advance.
    reader.Read(buffer, 0);
    reader.Read(buffer, 2);
    EXPECT_EQ(buffer[1], 2);
    reader.Read(buffer, 4); // one byte left: the rest is zeroed, never stale
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[3], 0);
    // A short read is padded, but a read that starts at the end throws.
    EXPECT_THROW(reader.Read(buffer, 1), Exceptions::CStreamCompleted);
    reader.Finish(); // nothing was written: the stream keeps its size
    EXPECT_EQ(ReadAll(root, u"Data").size(), 3u);
}
