// Writes the sample workbook the program carries (app/sample/Sample.xml)
// through the model and the XML storage, so that the sample is always a
// book the program itself could have saved. Run it when the sample changes:
//   build/dev/app/make_sample app/sample/Sample.xml
#include "app/Application.h"

#include "foundation/CellReference.h"
#include "foundation/Utf.h"
#include "model/Anchors.h"
#include "model/Book.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Style.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "platform/FileSystem.h"
#include "storage/xml/book/Storage.h"
#include "workbook/extractors/Editing.h"

#include <cstdio>

namespace {

void Put(Spreadsheet::Book& book, std::uint16_t sheet, std::int32_t row, std::int32_t column, const char16_t* text)
{
    _st_address address;
    address.sheet = sheet;
    address.point.row = row;
    address.point.column = column;
    SpreadsheetExtractors::SetCellText(address, book, text);
}

Spreadsheet::Datasheet& AddSheet(Spreadsheet::Book& book, const std::u16string& name)
{
    Spreadsheet::Sheets& sheets = book.GetSheets();
    const std::uint16_t index = sheets.NextFreeIndex();
    auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateDatasheet(&book, index));
    sheet->SetName(name);
    sheets.Add(sheet.Get());
    return *sheet;
}

// A book-level name holding a constant.
void AddName(Spreadsheet::Book& book, std::uint16_t identifier, const char16_t* text, double value)
{
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateDefinedName(identifier));
    name->SetName(text);
    name->SetValue(_st_variant(value));
    book.GetNames().Add(name);
}

// A built-in number format on a block of cells.
void Format(Spreadsheet::Book& book, Spreadsheet::Datasheet& sheet, std::int32_t firstRow, std::int32_t lastRow,
            std::int32_t column, std::uint16_t numberFormat)
{
    Spreadsheet::Style style;
    style.SetNumberFormat(numberFormat);
    const unsigned short index = book.Styles().FindOrAdd(style);
    for (std::int32_t row = firstRow; row <= lastRow; ++row)
        if (Spreadsheet::Cell* cell = sheet.GetCell(row, column, true))
            cell->SetStyle(index, false);
}

void Fill(Spreadsheet::Book& book)
{
    auto& summary = static_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(std::uint32_t{0}));
    summary.SetName(u"Summary");
    AddName(book, 0, u"TaxRate", 0.2);
    const char16_t* rows[][4] = {
        {u"Item", u"Quantity", u"Price", u"Total"},
        {u"Pencils", u"12", u"0.45", u"=B2*C2"},
        {u"Notebooks", u"5", u"2.8", u"=B3*C3"},
        {u"Folders", u"8", u"1.25", u"=B4*C4"},
        {u"Sum", u"=SUM(B2:B4)", u"", u"=SUM(D2:D4)"},
    };
    for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t c = 0; c < 4; ++c)
            if (*rows[r][c])
                Put(book, summary.SheetIndex(), r, c, rows[r][c]);
    Put(book, summary.SheetIndex(), 5, 0, u"Tax");
    Put(book, summary.SheetIndex(), 5, 3, u"=D5*TaxRate");
    Format(book, summary, 1, 5, 2, 4); // #,##0.00
    Format(book, summary, 1, 5, 3, 4);

    Spreadsheet::Datasheet& data = AddSheet(book, u"Data");
    const std::uint16_t dataIndex = data.SheetIndex();
    Put(book, dataIndex, 0, 0, u"Month");
    Put(book, dataIndex, 0, 1, u"Sales");
    const char16_t* months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun"};
    const char16_t* sales[] = {u"120", u"135", u"150", u"110", u"170", u"160"};
    for (std::int32_t i = 0; i < 6; ++i) {
        Put(book, dataIndex, i + 1, 0, months[i]);
        Put(book, dataIndex, i + 1, 1, sales[i]);
    }
    Put(book, dataIndex, 8, 0, u"Average");
    Put(book, dataIndex, 8, 1, u"=AVERAGE(B2:B7)");

    // A button on the first sheet.
    auto shape = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateShape(Spreadsheet::Shapes::Button::KindCode));
    if (shape) {
        shape->SetName(u"btnHello");
        shape->SetMacro(u"SayHello");
        shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(6, 0, 1, 0, 8, 0, 3, 0));
        summary.GetShapes().Add(shape);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample <output.xml>\n");
        return 2;
    }
    auto* application = new Quillan::CApplication;
    Spreadsheet::Application::SetInstance(application);
    application->Release();
    XmlStorage::Register(*application);
    Spreadsheet::Book* book = application->AddBook();
    book->SetTitle(u"Sample");
    // Data files of the sample carry this identifier; keep it when remaking.
    book->SetDocumentId(u"brindle-sample-0001");
    Spreadsheet::ProductInfo product;
    product.product = u"Brindle Sample";
    product.version = u"1.0";
    product.further = u"The workbook the program carries";
    product.copyright = u"Public domain";
    product.company = u"Velmora";
    book->SetProduct(product);
    Fill(*book);
    // Values stored with their formulas, and worked out again on every load.
    book->GetCalculationProperties().fullCalcOnLoad = 1;
    book->Calculate(true, 0xFFFF);
    const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
    const bool written = Platform::WriteWholeFile(argv[1], bytes.data(), bytes.size());
    Spreadsheet::Application::SetInstance(nullptr);
    if (!written) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
