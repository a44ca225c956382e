// The "PROJECT", "PROJECTwm" and "_VBA_PROJECT" streams as saved and read.

#include "VbaProjectTestSupport.h"
#include "model/vba/Form.h"
#include "storage/vbaproject/ProjectStorage.h"
#include "storage/vbaproject/ProjectStreams.h"

using namespace VbaProjectTesting;

namespace {

// SavedProjectText writes into a fresh in-memory storage for each call and gives back the stream's
// bytes unconverted, so the tests can compare line ends and quotes exactly.
class ProjectInfoStream : public ProjectStorageFixture {
protected:
    static std::string SavedProjectText(Book& book)
    {
        const ComUtils::Storage storage = NewStorage();
        VbStg::Save::Project(storage, book);
        return Text(StreamBytes(storage, u"PROJECT"));
    }
};

} // namespace

TEST_F(ProjectInfoStream, ReadsKeysWithoutRegardToCaseAndStopsAtTheSections)
{
    Vba::ProjectSettings settings;
    // Emptied first, so that the name checked below can only have come from the stream.
    settings.name.clear();
    // The Document line and the line without an equals sign must be passed over without ending the
    // read, since DESCRIPTION after them still counts. The first section header does end it: the
    // later Name must not replace "Budget".
    VbStg::Impl::ReadProjectInfo(u"id=\"{11111111-2222-3333-4444-555555555555}\"\r\n"
                                 u"name=\"Budget\"\r\n"
                                 u"Document=ThisWorkbook/&H00000000\r\n"
                                 u"no equals sign here\r\n"
                                 u"DESCRIPTION=\"Quarterly\"\r\n"
                                 u"CMG=\"\"\r\n"
                                 u"[Host Extender Info]\r\n"
                                 u"HelpFile=\"late.chm\"\r\n"
                                 u"Name=\"Late\"\r\n"
                                 u"[Workspace]\r\n"
                                 u"ExeName32=\"late.exe\"\r\n",
                                 settings);
    EXPECT_EQ(settings.projectId, u"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(settings.name, u"Budget");
    EXPECT_EQ(settings.description, u"Quarterly");
    EXPECT_EQ(settings.protectionState, u"\"\""); // two quotes alone stay as written
    EXPECT_EQ(settings.helpFile, u"");
    EXPECT_EQ(settings.exeName, u"");

    // With a section header on the very first line nothing is read, so every checked setting keeps
    // its default.
    Vba::ProjectSettings workspaceFirst;
    VbStg::Impl::ReadProjectInfo(u"[Workspace]\r\nHelpFile=\"x.chm\"\r\nID=\"{X}\"\r\n", workspaceFirst);
    EXPECT_EQ(workspaceFirst.helpFile, u"");
    EXPECT_EQ(workspaceFirst.projectId, Vba::ProjectSettings().projectId);
}

TEST_F(ProjectInfoStream, WritesModuleKindsAndProtectionAsRead)
{
    // Of this book only the module lines appear below. Its docString, constants and references add
    // nothing to the text. Helpers stands before Module1 although RichBook inserts Module1 first,
    // so the lines do not follow the order of insertion.
    SharedPtr<Book> book = RichBook();
    VbStg::Impl::ReadProjectInfo(u"CMG=\"0705D8E3D8EDDBF1DBF1DBF1DBF1\"\r\n"
                                 u"DPB=\"0E0CD1ECDFF4E7F5E7F5E7\"\r\n"
                                 u"GC=\"1517CAF1D6F9D7F9D706\"\r\n",
                                 book->GetProject().Settings());
    // The comparison covers the whole stream, so a new, missing or moved line fails here too.
    EXPECT_EQ(SavedProjectText(*book), "ID=\"{1AC0F753-E530-4AFC-8BD7-7E84B2634E98}\"\r\n"
                                       "Document=ThisWorkbook/&H00000000\r\n"
                                       "Document=Sheet1/&H00000000\r\n"
                                       "Document=Sheet2/&H00000000\r\n"
                                       "Module=Helpers\r\n"
                                       "Module=Module1\r\n"
                                       "Class=Counter\r\n"
                                       "Name=\"VBAProject\"\r\n"
                                       "HelpContextID=\"0\"\r\n"
                                       "VersionCompatible32=\"393222000\"\r\n"
                                       "CMG=\"0705D8E3D8EDDBF1DBF1DBF1DBF1\"\r\n"
                                       "DPB=\"0E0CD1ECDFF4E7F5E7F5E7\"\r\n"
                                       "GC=\"1517CAF1D6F9D7F9D706\"\r\n");
}

TEST_F(ProjectInfoStream, DocumentLinesUseCodeNamesAndFormsAddTheirPackage)
{
    SharedPtr<Book> book = NewBook({u"Data"});
    // The sheet's name is "Data" and its code name "shData", so the Document line shows which of
    // the two was used.
    book->GetSheets().Item(std::uint32_t{0})->SetCodeName(u"shData");
    auto form = SharedPtr<Vba::Form>::Adopt(Factory::Current().CreateForm());
    form->SetClassName(u"OrderForm");
    // No module is added for the form, so the BaseClass line has to come from the form's own class
    // name.
    book->GetProject().Forms().Insert(form);
    const std::string text = SavedProjectText(*book);
    EXPECT_NE(text.find("Document=shData/&H00000000\r\n"
                        "Package={AC9F2F90-E877-11CE-9F68-00AA00574A4F}\r\n"
                        "BaseClass=OrderForm\r\n"),
              std::string::npos)
        << text;
}

TEST_F(ProjectInfoStream, NameMapAndVersionHeader)
{
    SharedPtr<Book> book = NewBook({});
    AddModule(*book, true, u"Mod", u"");
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *book);
    EXPECT_EQ(StreamBytes(storage, u"VBA/_VBA_PROJECT"), (Bytes{0xCC, 0x61, 0xFF, 0xFF, 0x00, 0x00, 0x00}));
    // Module order: the book's module, then code modules.
    const Bytes expected{'T', 'h', 'i', 's', 'W', 'o', 'r', 'k', 'b', 'o', 'o', 'k', 0,
                         'T', 0, 'h', 0, 'i', 0, 's', 0, 'W', 0, 'o', 0, 'r', 0, 'k', 0, 'b', 0, 'o', 0, 'o', 0, 'k', 0, 0, 0,
                         'M', 'o', 'd', 0, 'M', 0, 'o', 0, 'd', 0, 0, 0,
                         0, 0};
    EXPECT_EQ(StreamBytes(storage, u"PROJECTwm"), expected);
}
