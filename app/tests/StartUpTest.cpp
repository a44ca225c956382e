// Start-up: the storages it registers, the guard around callbacks, the
// command bars and the About box.
#include "AppTestSupport.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "model/Windows.h"
#include "model/MenuBars.h"
#include "model/MenuControl.h"
#include "model/Storage.h"
#include "platform/RealWindow.h"

namespace AppTest {
namespace {

using StartUp = CStartedProgram;

TEST_F(StartUp, RegistersTheFourStoragesAndOffersOnlyTheXmlFormat)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    const Spreadsheet::Storages& storages = Spreadsheet::Application::Instance().GetStorages();
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u".xls", u"Microsoft Excel 2003 Workbook"},
        {u".xlsm", u"Microsoft Excel Macro-Enabled Workbook"},
        {u".xlsx", u"Microsoft Excel Workbook"},
        {u".xml", u"Velmora XML Spreadsheet"},
    };
    ASSERT_EQ(storages.Entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& entry = storages.Entries()[i];
        EXPECT_EQ(entry.extension, expected[i].first);
        EXPECT_EQ(entry.description, expected[i].second);
        const bool hidden = i < 3;
        EXPECT_EQ(entry.storage->hidden, hidden);
        EXPECT_EQ(entry.storage->hiddenUnlessAll, hidden);
    }
    EXPECT_EQ(storages.FileFilter(false, u""), u"Velmora XML Spreadsheet (*.xml)|*.xml||");
}

TEST_F(StartUp, TheStandInFormatsFailNamingTheFormat)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    EXPECT_EQ(application.OpenBook(u"/tmp/none/book.xlsx"), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(u"Microsoft Excel Workbook"), std::u16string::npos);
    EXPECT_EQ(application.GetBooks().Count(), 1u);
}

TEST_F(StartUp, AFailureInACallbackIsShownAndTheNextOneRuns)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Platform::RunGuarded([] { Utils::Assert(false, u"OnCommand: Something is wrong"); });
    Platform::RunGuarded([] { throw std::runtime_error("not an assertion"); });
    int ran = 0;
    Platform::RunGuarded([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], u"OnCommand: Something is wrong");
    EXPECT_EQ(messages[1], u"not an assertion");
}

TEST_F(StartUp, BuildsTheCommandBarsAndAnswersTheAboutCommand)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Spreadsheet::Menu::Bars& bars = Spreadsheet::Application::Instance().GetCommandBars();
    EXPECT_NE(bars.IndexOf(u"Worksheet Menu Bar"), Spreadsheet::Storages::None);
    EXPECT_NE(bars.IndexOf(u"Cell"), Spreadsheet::Storages::None);

    Spreadsheet::Book* book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
    Spreadsheet::ProductInfo product;
    product.product = u"Demo";
    product.version = u"1.2";
    book->SetProduct(product);
    book->Activate();
    EXPECT_TRUE(app.ExecuteCommand(u"QVRCMD.help.about"));
    EXPECT_FALSE(app.ExecuteCommand(u"qvrCmd.File.Exit"));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], u"About Demo");
}

TEST(AboutBox, TextsComeFromTheActiveBooksProductInformation)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book);
    Spreadsheet::ProductInfo product;
    product.product = u"Demo";
    product.version = u"1.2";
    product.further = u"d";
    product.copyright = u"c";
    product.company = u"co";
    book->SetProduct(product);
    const Quillan::AboutTexts texts = Quillan::MakeAboutTexts(book.Get());
    EXPECT_EQ(texts.lines[0], u"Demo, 1.2");
    EXPECT_EQ(texts.lines[1], u"d");
    EXPECT_EQ(texts.lines[2], u"c");
    EXPECT_EQ(texts.lines[3], u"co");
    EXPECT_EQ(texts.caption, u"About Demo");

    book->SetProduct({});
    const Quillan::AboutTexts empty = Quillan::MakeAboutTexts(book.Get());
    EXPECT_EQ(empty.lines[0], u", ");
    EXPECT_EQ(empty.lines[1], u"");
    EXPECT_EQ(empty.caption, u"About ");

    EXPECT_EQ(Quillan::MakeAboutTexts(nullptr).lines[0], u"Product Name + Version");
}

} // namespace
} // namespace AppTest
