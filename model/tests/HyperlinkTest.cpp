/*
 * Checks how hyperlinks are stored per cell, followed by kind, and launched as addresses, and how
 * external link sources are numbered. Small fakes stand at the boundaries: they record each call
 * and give back a fixed answer, so the tests read the recorded lists instead of opening anything.
 * A followed link goes either to a selection in the workbook or to an address handed on as text.
 * Launching judges the address first, asks the user for documents, and only then calls the opener,
 * so both the outcome and the calls that must not have happened are checked.
 */
#include "FakeBook.h"
#include "foundation/Assert.h"
#include "model/Datasheet.h"
#include "model/Hyperlink.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/HyperlinkLauncher.h"
#include "foundation/Utf.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;

namespace {

// Records what Follow asks of its surroundings. One text resolves to a real reference; any other
// yields a default _st_ref, which plays the part of #REF! in these tests.
struct FakeServices : HyperlinkServices {
    _st_ref ResolveReference(const std::u16string& text) override
    {
        resolved.push_back(text);
        return text == u"Two!B3" ? _st_ref(2, 2, 1) : _st_ref();
    }
    void Select(const _st_ref& reference) override { selected.push_back(reference); }
    void FollowHyperlink(const std::u16string& address) override { followed.push_back(address); }
    std::vector<std::u16string> resolved;
    std::vector<_st_ref> selected;
    std::vector<std::u16string> followed;
};

class HyperlinkTest : public ::testing::Test {
protected:
    Testing::FakeBook book;
    // The sheet is built on the address of book, so book has to be declared first; it is then also
    // destroyed after the sheet. Adopt takes over the reference that comes with new.
    SharedPtr<Datasheet> sheet = SharedPtr<Datasheet>::Adopt(new Datasheet(&book, 1));
    Spreadsheet::Cell* At(int32_t row, int32_t column) { return sheet->GetCell(row, column, true); }
};

TEST_F(HyperlinkTest, AddNeedsACellAndReplacesPerCell)
{
    Hyperlinks links;
    try {
        links.Add(MakeShared<Hyperlink>());
        // FAIL returns from the test, so this line is reached only if Add accepted a link without
        // a cell.
        FAIL() << "no cell accepted";
    } catch (const CAssertException& error) {
        EXPECT_EQ(error.Message(), u"Hyperlinks::Add invalid link object");
    }
    Spreadsheet::Cell* a1 = At(0, 0);
    auto first = MakeShared<Hyperlink>(a1);
    auto second = MakeShared<Hyperlink>(a1);
    links.Add(first);
    // Both links belong to the same cell, so the second takes the place of the first and the count
    // stays 1.
    links.Add(second);
    EXPECT_EQ(links.Count(), 1u);
    EXPECT_EQ(links.Item(a1), second);
    EXPECT_FALSE(links.Item(At(5, 5)));
    EXPECT_EQ(first->GetBook(), nullptr); // the stand-in book has no Book
}

TEST_F(HyperlinkTest, FollowByKind)
{
    FakeServices services;
    Hyperlink place(At(0, 0));
    place.kind = HyperlinkData::KindPlace;
    place.address = u"Two!B3";
    place.Follow(services);
    ASSERT_EQ(services.selected.size(), 1u);
    EXPECT_EQ(services.selected[0], _st_ref(2, 2, 1));
    place.address = u"nowhere";
    place.Follow(services); // #REF!: nothing to select
    EXPECT_EQ(services.selected.size(), 1u);

    Hyperlink outside(At(0, 0));
    outside.kind = HyperlinkData::KindAddress;
    // An address link with no text must not reach FollowHyperlink; the later comparison with a
    // one-element list would show the extra call.
    outside.Follow(services); // empty address
    outside.address = u"https://example.org/";
    outside.Follow(services);
    EXPECT_EQ(services.followed, std::vector<std::u16string>{u"https://example.org/"});
    // This link has an address but no kind set, and the count of followed addresses stays at 1:
    // the kind decides, not the presence of text.
    Hyperlink none;
    none.address = u"https://example.org/";
    none.Follow(services);
    EXPECT_EQ(services.followed.size(), 1u);
}

// Stands in for the system opener. It keeps web addresses and file paths in separate lists, and
// works chooses between success and failure for both.
struct HyperlinkRecordingOpener : LinkOpener {
    bool OpenUri(const std::string& uri) override
    {
        uris.push_back(uri);
        return works;
    }
    bool OpenFile(const std::string& path) override
    {
        files.push_back(path);
        return works;
    }
    bool works = true;
    std::vector<std::string> uris;
    std::vector<std::string> files;
};

// Gives the same reply to every question and keeps the paths it was asked about, so a test can
// also prove that no question was put.
struct Answer : LinkQuestion {
    explicit Answer(bool yes_) : yes(yes_) {}
    bool AllowOpenFile(const std::u16string& path) override
    {
        asked.push_back(path);
        return yes;
    }
    bool yes;
    std::vector<std::u16string> asked;
};

TEST(HyperlinkLauncherTest, WebAndMailOpenWithoutAsking)
{
    // The samples also cover an upper-case scheme and surrounding spaces, neither of which may
    // stop the address from being recognised.
    for (const char16_t* address : {u"http://example.org/a?b=c", u"HTTPS://example.org", u" mailto:a@b.c "}) {
        HyperlinkRecordingOpener opener;
        // The reply is no, so Opened can only come about if the question was skipped.
        Answer answer(false);
        EXPECT_EQ(LaunchAddress(address, opener, answer), LinkOutcome::Opened) << Utils::ToUtf8(address);
        EXPECT_EQ(opener.uris.size(), 1u);
        EXPECT_TRUE(answer.asked.empty());
    }
    HyperlinkRecordingOpener broken;
    // An opener that reports failure must show up as Failed, which is distinct from an address
    // that was refused or declined.
    broken.works = false;
    Answer answer(true);
    EXPECT_EQ(LaunchAddress(u"https://example.org", broken, answer), LinkOutcome::Failed);
}

TEST(HyperlinkLauncherTest, DocumentsAskFirst)
{
    HyperlinkRecordingOpener opener;
    Answer no(false);
    EXPECT_EQ(LaunchAddress(u"/home/u/report.pdf", opener, no), LinkOutcome::Declined);
    EXPECT_TRUE(opener.files.empty());
    Answer yes(true);
    // The file URL is turned into a plain path before use: %20 becomes a space, both in the
    // question and in the call to OpenFile.
    EXPECT_EQ(LaunchAddress(u"file:///home/u/my%20report.pdf", opener, yes), LinkOutcome::Opened);
    // A relative path is joined to the base folder in the last argument: /data/books/ and
    // notes/a.txt give /data/books/notes/a.txt. Without that argument, relative.pdf is refused in
    // the next test.
    EXPECT_EQ(LaunchAddress(u"notes/a.txt", opener, yes, u"/data/books/"), LinkOutcome::Opened);
    EXPECT_EQ(opener.files, (std::vector<std::string>{"/home/u/my report.pdf", "/data/books/notes/a.txt"}));
    EXPECT_EQ(yes.asked.front(), u"/home/u/my report.pdf");
}

TEST(HyperlinkLauncherTest, ProgramsAndOtherSchemesAreRefused)
{
    const char16_t* refused[] = {
        u"/usr/bin/evil.sh",          u"file:///tmp/x.desktop", u"/tmp/Setup.EXE",
        u"javascript:alert(1)",       u"smb://host/share",      u"ftp://host/file",
        u"C:\\Tools\\run.exe",         u"\\\\server\\share\\a",  u"relative.pdf",
        u"file://otherhost/etc/x",    u"file:///tmp/a%00b",     u"http://a\nb",
        u"",                          u"vbscript:run",          u"data:text/html,x",
    };
    for (const char16_t* address : refused) {
        HyperlinkRecordingOpener opener;
        // The reply is yes, so a refusal here cannot come from the user; it has to be made before
        // the question and before either opener call.
        Answer yes(true);
        EXPECT_EQ(LaunchAddress(address, opener, yes), LinkOutcome::Refused) << Utils::ToUtf8(address);
        EXPECT_TRUE(opener.uris.empty() && opener.files.empty());
        EXPECT_TRUE(yes.asked.empty());
    }
}

} // namespace

namespace {

TEST(HyperlinkExternalLinksTest, InsertedSourcesTakeTheBookAndNumberFromOne)
{
    auto* owner = reinterpret_cast<Spreadsheet::Book*>(0x1000); // only compared
    ExternalLinks::Links links(owner);
    auto book = MakeShared<ExternalLinks::Book>();
    auto addin = MakeShared<ExternalLinks::Addin>();
    // Insert returns a position counted from zero, while the prefix written in references counts
    // from one, so position 11 reads [12].
    EXPECT_EQ(links.Insert(book), 0u);
    EXPECT_EQ(links.Insert(addin), 1u);
    EXPECT_EQ(book->Owner(), owner);
    EXPECT_EQ(addin->Owner(), owner);
    EXPECT_EQ(ExternalLinks::Links::ReferencePrefix(0), u"[1]");
    EXPECT_EQ(ExternalLinks::Links::ReferencePrefix(11), u"[12]");
    EXPECT_TRUE(ExternalLinks::DocName().reference.IsRefError());

    const ExternalLinks::Book* found = nullptr;
    // Holds a reference to the outer pointer, so a visit writes straight into found.
    struct FindBook : Visitors::ExternalLinks::Item {
        const ExternalLinks::Book*& found;
        explicit FindBook(const ExternalLinks::Book*& f) : found(f) {}
        void Visit(const ExternalLinks::Book& b) override { found = &b; }
    } finder(found);
    // The add-in goes first because found is not reset between the visits; after the book's visit
    // a null check would prove nothing. The cast to a const Source selects the const Accept
    // through the base type.
    static_cast<const ExternalLinks::Source&>(*addin).Accept(finder);
    EXPECT_EQ(found, nullptr);
    static_cast<const ExternalLinks::Source&>(*book).Accept(finder);
    EXPECT_EQ(found, book.Get());
}

} // namespace
