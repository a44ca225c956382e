// A sheet's page setup in its Setup, WsBool and margin records: what the
// load takes from them (the flags that say a field is not to be used
// included), and what the save writes back of what the book changed.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
#include "model/PrintSettings.h"
#include "platform/CompoundFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace XlsPageRecordsTest {

using namespace XlsTesting;

namespace {

constexpr std::uint16_t SetupId = 0x00A1, WsBoolId = 0x0081, LeftMarginId = 0x0026, BottomMarginId = 0x0029,
                        DefColWidthId = 0x0055, DimensionsId = 0x0200;

Bytes Inches(double inches)
{
    Bytes bytes(8);
    std::memcpy(bytes.data(), &inches, 8);
    return bytes;
}

// paper, scale, page start, fit width and height, options, resolutions,
// header and footer margins, copies.
Bytes SetupRecord(std::uint16_t paper, std::uint16_t scale, std::uint16_t options)
{
    return Record(SetupId, Join({Words({paper, scale, 1, 2, 3, options, 300, 300}), Inches(0.2), Inches(0.35),
                                 Words({1})}));
}

Bytes Margins()
{
    return Join({Record(LeftMarginId, Inches(0.25)), Record(0x0027, Inches(0.4)), Record(0x0028, Inches(1.1)),
                 Record(BottomMarginId, Inches(0.9))});
}

struct CSavedRecord {
    std::uint16_t id = 0;
    Bytes body;
};

class XlsPageRecords : public CXlsBookFixture {
protected:
    XlsPageRecords()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/xls-page-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~XlsPageRecords() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A one-sheet book of the records before its Dimensions, loaded from a
    // file (the save rewrites the file the book came from).
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadSheet(const Bytes& settings)
    {
        const std::string path = folder + "/source.xls";
        const Bytes file = CompoundWith(Join({CBookParts().Globals(), Worksheet({}, settings)}));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        auto book = NewBook();
        Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        book->SetFullPath(Utils::DecodeUtf8(path));
        return book;
    }

    // The saved first sheet's records from its BOF to its Dimensions.
    std::vector<CSavedRecord> SaveAndRead(Spreadsheet::Book& book, const std::string& name)
    {
        const std::string target = folder + "/" + name;
        Xls::CStorage().Save(Utils::DecodeUtf8(target), book);
        const Platform::CompoundFile file = Platform::CompoundFile::Open(target, Platform::CompoundAccess::Read);
        Platform::CompoundStream stream = file.Root().OpenStream(u"Workbook", Platform::CompoundAccess::Read);
        Bytes bytes(stream.Size());
        stream.Read(bytes.data(), bytes.size());
        std::vector<CSavedRecord> records;
        int bofs = 0;
        for (std::size_t at = 0; at + 4 <= bytes.size();) {
            CSavedRecord record;
            record.id = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
            const std::size_t size = bytes[at + 2] | bytes[at + 3] << 8;
            record.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + size));
            at += 4 + size;
            bofs += record.id == 0x0809;
            if (bofs == 2 && record.id == DimensionsId)
                break;
            if (bofs == 2)
                records.push_back(record);
        }
        return records;
    }

    static std::string Ids(const std::vector<CSavedRecord>& records)
    {
        std::string ids;
        for (const CSavedRecord& record : records)
            ids += (ids.empty() ? "" : " ") + std::to_string(record.id);
        return ids;
    }

    static const Bytes* Body(const std::vector<CSavedRecord>& records, std::uint16_t id)
    {
        for (const CSavedRecord& record : records)
            if (record.id == id)
                return &record.body;
        return nullptr;
    }

    std::string folder;
};

// Setup's fNoPls says its paper, scale and orientation are not the sheet's
// and fNoOrient says the orientation is not; WsBool holds the fit flag, the
// margin records and Setup's header and footer fields the margins.
TEST_F(XlsPageRecords, TheLoadTakesWhatSetupsFlagsLeaveInUse)
{
    const struct {
        const char* what;
        std::uint16_t options, scale, wsBool;
        std::int32_t orientation, paper, scaled;
        bool fit;
        Spreadsheet::PageSetup::PageOrder order;
    } cases[] = {
        {"landscape", 0x0000, 65, 0x04C1, 1, 9, 65, false, Spreadsheet::PageSetup::DownThenOver},
        {"portrait, fitted, over then down", 0x0003, 65, 0x05C1, 0, 9, 65, true,
         Spreadsheet::PageSetup::OverThenDown},
        {"no printer settings", 0x0000 | 0x0004, 65, 0x04C1, 0, 1, 100, false, Spreadsheet::PageSetup::DownThenOver},
        {"no orientation", 0x0040, 65, 0x04C1, 0, 9, 65, false, Spreadsheet::PageSetup::DownThenOver},
        {"a scale printing cannot take", 0x0000, 5, 0x04C1, 1, 9, 100, false, Spreadsheet::PageSetup::DownThenOver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto book = LoadSheet(Join({Record(WsBoolId, Words({c.wsBool})), Margins(), SetupRecord(9, c.scale, c.options)}));
        const Spreadsheet::Datasheet& sheet = FirstSheet(*book);
        const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
        EXPECT_EQ(settings.orientation, c.orientation);
        EXPECT_EQ(settings.format, c.paper);
        EXPECT_EQ(sheet.GetPageSetup().Scale(), c.scaled);
        EXPECT_EQ(sheet.GetPageSetup().FitToPage(), c.fit);
        EXPECT_EQ(sheet.GetPageSetup().Order(), c.order);
        EXPECT_EQ(sheet.GetPageSetup().FitToPagesWide(), 2);
        EXPECT_EQ(sheet.GetPageSetup().FitToPagesTall(), 3);
        const Spreadsheet::Print::Margins& m = settings.margins;
        EXPECT_EQ(std::vector<std::int32_t>({m.left, m.right, m.top, m.bottom, m.header, m.footer}),
                  std::vector<std::int32_t>({250, 400, 1100, 900, 200, 350}));
    }
}

// Untouched, the records go out as they came; a scale changed in a Setup
// that said its printer fields are not to be used clears that flag and
// writes each of them as the book has them; a sheet with no Setup nor
// WsBool gets them in their places (WsBool before the columns and the
// margins, Setup after the margins) once the book changes what they hold.
TEST_F(XlsPageRecords, TheSaveWritesWhatTheBookChangedIntoTheSheetsRecords)
{
    const Bytes settings = Join({Record(WsBoolId, Words({0x04C1})), Margins(), SetupRecord(9, 65, 0x0004)});
    auto book = LoadSheet(settings);
    const auto untouched = SaveAndRead(*book, "untouched.xls");
    ASSERT_NE(Body(untouched, SetupId), nullptr);
    EXPECT_EQ(*Body(untouched, SetupId), Bytes(settings.end() - 34, settings.end()));
    EXPECT_EQ(*Body(untouched, WsBoolId), Words({0x04C1}));

    FirstSheet(*book).GetPageSetup().SetScale(40);
    const auto scaled = SaveAndRead(*book, "scaled.xls");
    EXPECT_EQ(Ids(scaled), Ids(untouched));
    Bytes expected(settings.end() - 34, settings.end());
    // Paper 1 (none was in use), 40 percent, the options portrait only.
    expected[0] = 1;
    expected[2] = 40;
    expected[10] = 0x02;
    EXPECT_EQ(*Body(scaled, SetupId), expected);
    EXPECT_EQ(*Body(scaled, LeftMarginId), *Body(untouched, LeftMarginId));

    auto bare = LoadSheet(Margins());
    Spreadsheet::Datasheet& sheet = FirstSheet(*bare);
    const auto plain = SaveAndRead(*bare, "plain.xls");
    EXPECT_EQ(Body(plain, SetupId), nullptr);
    EXPECT_EQ(Body(plain, WsBoolId), nullptr);
    Spreadsheet::Print::PageSettings landscape = sheet.GetPageSettings();
    landscape.orientation = 1;
    landscape.format = 9;
    sheet.SetPageSettings(landscape);
    sheet.GetPageSetup().SetFitToPage(true);
    const auto added = SaveAndRead(*bare, "added.xls");
    const std::string bof = std::to_string(0x0809), index = std::to_string(0x020B), height = std::to_string(0x0225);
    EXPECT_EQ(Ids(added), bof + " " + index + " " + height + " 129 85 38 39 40 41 161");
    const Bytes* setup = Body(added, SetupId);
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->size(), 34u);
    EXPECT_EQ((*setup)[0], 9);
    EXPECT_EQ((*setup)[2], 100);
    EXPECT_EQ((*setup)[10] & 0x46, 0);
    EXPECT_EQ(*Body(added, WsBoolId), Words({0x05C1}));

    const std::string again = folder + "/added.xls";
    auto reopened = NewBook();
    Xls::CStorage().Load(Utils::DecodeUtf8(again), *reopened);
    const Spreadsheet::Datasheet& read = FirstSheet(*reopened);
    EXPECT_EQ(read.GetPageSettings().orientation, 1);
    EXPECT_EQ(read.GetPageSettings().format, 9);
    EXPECT_TRUE(read.GetPageSetup().FitToPage());
    EXPECT_EQ(read.GetPageSettings().margins.left, 250);

    // A Setup cut short of its margin fields: the copy the save writes
    // gives the header and footer margins the load kept, not zeros.
    auto cut = LoadSheet(Record(SetupId, Words({9, 65, 1, 1, 1, 0x0002})));
    FirstSheet(*cut).GetPageSetup().SetScale(50);
    SaveAndRead(*cut, "cut.xls");
    auto cutAgain = NewBook();
    Xls::CStorage().Load(Utils::DecodeUtf8(folder + "/cut.xls"), *cutAgain);
    const Spreadsheet::Print::Margins& kept = FirstSheet(*cutAgain).GetPageSettings().margins;
    EXPECT_EQ(FirstSheet(*cutAgain).GetPageSetup().Scale(), 50);
    EXPECT_EQ(std::make_pair(kept.header, kept.footer), std::make_pair(300, 300));
}

} // namespace

} // namespace XlsPageRecordsTest
