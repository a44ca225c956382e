// Books gnumeric writes whose texts and names a load makes outside the
// shared strings: the cached texts of formulas and defined names spend the
// book's own load budget where they are made, so a book past a budget
// lowered for it is refused with a message naming what passed it, and the
// same book loads whole under the defaults.
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "platform/tests/TestBound.h"
#include "workbook/BookImpl.h"
#include "workbook/Factory.h"
#include "workbook/LoadBudget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

class XlsLoadBudgetPeers : public ::testing::Test {
protected:
    XlsLoadBudgetPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsLoadBudgetPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    static bool PythonImports(const std::string& modules)
    {
        const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import " + modules + "' > /dev/null 2>&1";
        return !std::string(XLS_PEER_PYTHON).empty() && std::system(probe.c_str()) == 0;
    }
    // The load's failure text under the limits, empty when it loaded.
    std::u16string Load(const std::string& path, const WbLib::CLoadLimits& limits,
                        Spreadsheet::SharedPtr<Spreadsheet::Book>& book) const
    {
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        WbLib::SetLoadLimits(*book, limits);
        try {
            Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        return {};
    }

    Spreadsheet::Application* app;
    const PeerTool::CRunFolder made{"brindle-xls-load-budget"};
    const std::string folder = made.path();
};

// "texts": forty formulas whose cached results are texts of 8,000
// characters (640,000 bytes as the book holds them); "names": three
// thousand defined names over one cell. openpyxl writes the .xlsx, gnumeric
// calculates it and writes the .xls; xlrd says what the file holds.
const char* const kBudgetBooksScript = R"(
import sys, subprocess, openpyxl, xlrd
from openpyxl.workbook.defined_name import DefinedName
kind, xlsx, xls, ssconvert = sys.argv[1:5]
book = openpyxl.Workbook()
sheet = book.active
sheet.title = 'Sheet1'
if kind == 'texts':
    for row in range(1, 41):
        sheet.cell(row=row, column=1).value = '=REPT("ab",4000)'
else:
    sheet['A1'] = 1
    for n in range(3000):
        book.defined_names.append(DefinedName('Name%d' % n, attr_text='Sheet1!$A$1'))
book.save(xlsx)
subprocess.run([ssconvert, '--export-type=Gnumeric_Excel:excel_biff8', xlsx, xls], check=True, capture_output=True)
read = xlrd.open_workbook(xls)
value = read.sheet_by_index(0).cell_value(0, 0)
print(len(value) if isinstance(value, str) else 0, len(read.name_obj_list))
)";

TEST_F(XlsLoadBudgetPeers, CachedTextsAndNamesSpendTheBooksOwnBudget)
{
    if (!PythonImports("xlrd, openpyxl") || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-openpyxl and gnumeric");
    const TestBound::CBound bound("loading books past a lowered budget", std::chrono::seconds(120),
                                  std::size_t{512} << 20);
    const std::string texts = folder + "/texts.xls", names = folder + "/names.xls";
    const auto make = [&](const std::string& kind, const std::string& xls) {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "budget-" + kind, kBudgetBooksScript,
                                   kind + " " + folder + "/" + kind + ".xlsx " + xls + " " + XLS_PEER_SSCONVERT);
    };
    ASSERT_EQ(make("texts", texts).value_or(""), "8000 2\n");
    ASSERT_EQ(make("names", names).value_or(""), "0 3002\n");

    const struct {
        const char* shape;
        const std::string& path;
        WbLib::CLoadLimits limits;
        std::u16string refusal;
    } cases[] = {
        {"cached texts past the text budget", texts, {.textBytes = 320000},
         u"The book's texts (shared strings and cells' own texts) take more than 320000 bytes; it was not loaded."},
        {"cached texts past the byte budget", texts, {.bytes = 320000},
         u"The book needs more than 320000 bytes of memory to load: its texts of shared strings and cells take too "
         u"much; it was not loaded."},
        {"names past the byte budget", names, {.bytes = 1000000},
         u"The book needs more than 1000000 bytes of memory to load: its defined names take too much; it was not "
         u"loaded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        EXPECT_EQ(Load(c.path, c.limits, book), c.refusal);
        // Another book, at the defaults, loads the same file whole.
        ASSERT_EQ(Load(c.path, {}, book), u"");
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        if (&c.path == &texts) {
            const Spreadsheet::Cell* last = sheet->FindCell(39, 0);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->Value().ToString().size(), 8000u);
        } else {
            EXPECT_NE(book->GetNames().Find(u"Name2999"), nullptr);
        }
    }
}

// Forty hyperlinks with long addresses and tooltips, forty long comments,
// forty validations with full prompts and error texts, forty text boxes:
// xlsxwriter writes the .xlsx, gnumeric the .xls; the sizes of the records
// that carry the texts (links and their tooltips, text boxes and their
// continuations, notes, validations) say the file holds them.
const char* const kKeptTextsScript = R"(
import sys, subprocess, struct, xlsxwriter, olefile
kind, xlsx, xls, ssconvert = sys.argv[1:5]
book = xlsxwriter.Workbook(xlsx)
sheet = book.add_worksheet('Sheet1')
sheet.write(0, 0, 1)
for i in range(40):
    if kind == 'links':
        sheet.write_url(i + 1, 0, 'http://example.com/' + 'p' * 1900 + str(i), string='x', tip='t' * 200)
    elif kind == 'comments':
        sheet.write_comment(i + 1, 0, ('c%d' % i) * 1000)
    elif kind == 'prompts':
        sheet.data_validation(i + 1, 0, i + 1, 0, {'validate': 'integer', 'criteria': '>', 'value': 0,
            'input_title': 'T' * 32, 'input_message': 'm' * 255, 'error_title': 'E' * 32, 'error_message': 'e' * 255})
    else:
        sheet.insert_textbox(i * 3 + 1, 2, ('s%d' % i) * 1000)
book.close()
subprocess.run([ssconvert, '--export-type=Gnumeric_Excel:excel_biff8', xlsx, xls], check=True, capture_output=True)
data = olefile.OleFileIO(xls).openstream('Workbook').read()
sizes = {}
at = 0
while at + 4 <= len(data):
    rid, size = struct.unpack_from('<HH', data, at)
    sizes[rid] = sizes.get(rid, 0) + size
    at += 4 + size
print(sum(sizes.get(rid, 0) for rid in (0x1b8, 0x800, 0x1b6, 0x3c, 0x1c, 0x1be)))
)";

// The texts an .xls load keeps in its links', notes', objects' and
// validations' records for the save spend the budget by their bytes: the
// load spends at least the objects and those bytes, and a bound one byte
// short of what it spends refuses the book naming the texts it ends with.
TEST_F(XlsLoadBudgetPeers, KeptTextsOfLinksCommentsShapesAndPromptsSpendTheirBytes)
{
    if (!PythonImports("xlsxwriter, olefile") || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlsxwriter, python3-olefile and gnumeric");
    const TestBound::CBound bound("loading books of long kept texts", std::chrono::seconds(120),
                                  std::size_t{512} << 20);
    const struct {
        const char* kind;
        WbLib::LoadKind objects;
        WbLib::LoadKind texts;
    } cases[] = {
        {"links", WbLib::LoadKind::Hyperlinks, WbLib::LoadKind::LinkTexts},
        {"comments", WbLib::LoadKind::Comments, WbLib::LoadKind::CommentTexts},
        {"prompts", WbLib::LoadKind::Validations, WbLib::LoadKind::PromptTexts},
        {"shapes", WbLib::LoadKind::Shapes, WbLib::LoadKind::ShapeTexts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string kind = c.kind, xls = folder + "/" + kind + ".xls";
        const std::optional<std::string> made =
            PeerTool::RunPython(XLS_PEER_PYTHON, folder, "kept-" + kind, kKeptTextsScript,
                                kind + " " + folder + "/" + kind + ".xlsx " + xls + " " + XLS_PEER_SSCONVERT);
        ASSERT_TRUE(made.has_value());
        const std::uint64_t textBytes = std::stoull(*made);
        ASSERT_GT(textBytes, 20000u);
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        ASSERT_EQ(Load(xls, {}, book), u"");
        const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
        ASSERT_NE(impl, nullptr);
        const std::uint64_t spent = WbLib::DefaultLoadByteBudget - impl->ListBytesLeft();
        EXPECT_GE(spent, 40 * WbLib::LoadWeight(c.objects) + textBytes);
        EXPECT_EQ(Load(xls, {.bytes = spent - 1}, book),
                  u"The book needs more than " + Utils::DecodeUtf8(std::to_string(spent - 1)) +
                      u" bytes of memory to load: its " + std::u16string(WbLib::LoadKindName(c.texts)) +
                      u" take too much; it was not loaded.");
    }
}

} // namespace
