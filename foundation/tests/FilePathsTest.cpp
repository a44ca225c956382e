/*
 * Checks how a path is split into folder, title and extension, and how a relative path is resolved
 * against the path of another file. The functions work on the text of the path, with "/" as the
 * separator.
 */
#include "foundation/FilePaths.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(FilePaths, FolderTitleAndExtension)
{
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* title;
        const char16_t* extension;
    };
    // Only a dot after the last slash starts an extension, and of two such dots the last one
    // counts: "archive.tar.gz" gives ".gz".
    const Case cases[] = {
        {u"/home/ann/Book.XLS", u"/home/ann/", u"Book", u".XLS"},
        {u"/home/ann/archive.tar.gz", u"/home/ann/", u"archive.tar", u".gz"},
        {u"/data.d/readme", u"/data.d/", u"readme", u""},
        {u"book.xlsm", u"", u"book", u".xlsm"},
        {u"/home/ann/", u"/home/ann/", u"", u""},
        {u"/", u"/", u"", u""},
        {u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::u16string_view(c.path).size()));
        EXPECT_EQ(GetFileFolder(c.path), c.folder);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
        // The slash stays with the folder and the dot with the extension, so the parts rebuild the
        // path.
        EXPECT_EQ(GetFileFolder(c.path) + GetFileTitle(c.path) + GetFileExtension(c.path), c.path);
    }
}

TEST(FilePaths, RelativeAndAbsolute)
{
    EXPECT_FALSE(IsRelativePath(u"/tmp/a"));
    EXPECT_TRUE(IsRelativePath(u"tmp/a"));
    EXPECT_TRUE(IsRelativePath(u"C:\\tmp")); // no drive letters here
    EXPECT_TRUE(IsRelativePath(u""));

    // The base's file name is dropped before joining.
    EXPECT_EQ(MakeAbsolutePath(u"/home/ann/Book.xls", u"data/in.csv"), u"/home/ann/data/in.csv");
    EXPECT_EQ(MakeAbsolutePath(u"/home/ann/", u"in.csv"), u"/home/ann/in.csv");
    EXPECT_EQ(MakeAbsolutePath(u"/home/ann/Book.xls", u"/etc/in.csv"), u"/etc/in.csv");
    // An empty path stays empty instead of becoming the base folder.
    EXPECT_EQ(MakeAbsolutePath(u"/home/ann/Book.xls", u""), u"");
}
