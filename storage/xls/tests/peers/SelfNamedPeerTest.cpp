// A defined name whose formula is the name itself, as some books hold one
// (a public book of a Java reader's test data): the file writes the
// reference as a name of the whole book through the book's own SupBook
// (PtgNameX), and xlrd takes it for a self-reference. Written back as a
// plain PtgName, xlrd follows it without end and refuses the whole book
// ("Excessive indirect references in NAME formula"). Made by python3-xlwt
// with the link records put in by hand (xlwt writes no names of its own).

#include "storage/xls/Storage.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Names.h"
#include "platform/tests/PeerTool.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The book: sheet Main with A1 = 5; the names Area (Main!$A$1), Loop (the
// name Loop itself, through the XTI entry {0, 0xFFFE, 0xFFFE}) and Next
// (=Area, a plain PtgName).
const char* const kSelfNamedBook = R"py(
import sys, struct, xlwt

def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

def name(text, tokens):
    return record(0x0018, struct.pack('<HBBHHH4B', 0, 0, len(text), len(tokens), 0, 0, 0, 0, 0, 0)
                  + b'\x00' + text.encode('latin-1') + tokens)

area = struct.pack('<BHHHHH', 0x3B, 0, 0, 0, 0, 0)
loop = struct.pack('<BHI', 0x39, 1, 2)
next_ = struct.pack('<BI', 0x23, 1)
links = (record(0x01AE, struct.pack('<HH', 1, 0x0401))
         + record(0x0017, struct.pack('<H3H3H', 2, 0, 0, 0, 0, 0xFFFE, 0xFFFE))
         + name('Area', area) + name('Loop', loop) + name('Next', next_))
book = xlwt.Workbook()
book._Workbook__all_links_rec = lambda: links
book.add_sheet('Main').write(0, 0, 5)
book.save(sys.argv[1])
)py";

// Each name as xlrd reads it: its text and its formula's result.
const char* const kSelfNamedDescribe = R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for name in book.name_obj_list:
    result = name.result
    print(name.name, result.kind if result is not None else None, result.text if result is not None else '')
)py";

class XlsSelfNamedPeers : public ::testing::Test {
protected:
    XlsSelfNamedPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    }
    ~XlsSelfNamedPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    std::optional<std::string> Python(const char* name, const char* script, const std::string& path) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, name, script, "'" + path + "'");
    }

    Spreadsheet::Application* app;
    const PeerTool::CRunFolder made{"brindle-xls-self-named"};
    const std::string folder = made.path();
};

TEST_F(XlsSelfNamedPeers, ANameOfItselfIsSavedAsTheFileWroteItAndXlrdReadsTheCopy)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt and python3-xlrd");
    const std::string source = folder + "/self.xls", saved = folder + "/self-ours.xls";
    ASSERT_TRUE(Python("make", kSelfNamedBook, source));
    const auto before = Python("describe", kSelfNamedDescribe, source);
    ASSERT_EQ(before, std::optional<std::string>("Area -1 Main!$A$1\nLoop 0 <<Name #1 in external(?) file #1>>\n"
                                                 "Next -1 Area\n"));

    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    const Spreadsheet::DefinedName* loop = book->GetNames().Find(u"Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(book->NameFormulaText(*loop), u"=Loop");
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    EXPECT_EQ(Python("describe", kSelfNamedDescribe, saved), before);
    auto again = XlsPeers::LoadCalculated(*app, saved);
    ASSERT_TRUE(again);
    loop = again->GetNames().Find(u"Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(again->NameFormulaText(*loop), u"=Loop");
}

} // namespace
