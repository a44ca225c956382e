// Writes the sample workbook the program carries (app/sample/Sample.xml)
// through the model and the XML storage, so that the sample is always a
// book the program itself could have saved. Run it when the sample changes:
//   build/dev/app/make_sample app/sample/Sample.xml
#include "app/Application.h"

#include "foundation/CellReference.h"
#include "foundation/Utf.h"
#include "model/Anchors.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/ControlShapes.h"
#include "model/Expressions.h"
#include "model/Fill.h"
#include "model/IncrementalStyle.h"
#include "model/vba/Buttons.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/OtherControls.h"
#include "model/vba/Project.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Style.h"
#include "model/ShapeStyle.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "platform/FileSystem.h"
#include "storage/xml/book/Storage.h"
#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Editing.h"

#include <cstdio>

namespace {

// Enters text the way every cell of the sample gets its content: labels, numbers and formulas all
// arrive as strings and SetCellText sorts them out. Row and column count from zero, so row 1,
// column 4 is E2, while formulas inside the text use ordinary references.
void Put(Spreadsheet::Book& book, std::uint16_t sheet, std::int32_t row, std::int32_t column, const char16_t* text)
{
    _st_address address;
    address.sheet = sheet;
    address.point.row = row;
    address.point.column = column;
    SpreadsheetExtractors::SetCellText(address, book, text);
}

// Takes the next free sheet index, builds the sheet with it and names it before adding it. The
// caller gets a plain reference, so it relies on the book's collection keeping the sheet alive
// once the local pointer is gone.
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
    // The style is a default one apart from its number format. Cells store an index into the
    // book's style table, so one lookup before the loop serves the whole block.
    Spreadsheet::Style style;
    style.SetNumberFormat(numberFormat);
    const unsigned short index = book.Styles().FindOrAdd(style);
    // Both ends are included: rows 1 to 5 are rows 2 to 6 on the sheet. For the price column that
    // takes in C5 and C6, which Fill gives no text.
    for (std::int32_t row = firstRow; row <= lastRow; ++row)
        if (Spreadsheet::Cell* cell = sheet.GetCell(row, column, true))
            cell->SetStyle(index, false);
}

// A button-like form control on a sheet that runs a macro when clicked.
void AddMacroButton(Spreadsheet::Datasheet& sheet, const char16_t* name, const char16_t* caption,
                    const char16_t* macro, const Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor>& anchor)
{
    auto shape = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateShape(Spreadsheet::Shapes::Button::KindCode));
    // Without a shape the button is left out and no error is reported; the rest of the sample is
    // still made.
    if (!shape)
        return;
    shape->SetName(name);
    shape->SetText(caption);
    // Only a name is stored here. Fill adds the buttons before AddProject creates Module1, so the
    // spelling has to match a Sub written there.
    shape->SetMacro(macro);
    shape->SetAnchor(anchor);
    sheet.GetShapes().Add(shape);
}

// Totals over ten show on a green ground.
void AddHighlight(Spreadsheet::Book& book, Spreadsheet::Datasheet& sheet)
{
    Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
    Spreadsheet::IncrementalStyle green;
    // Only the fill is set, as this style is laid over the cell's own when the rule holds. The
    // rule refers to it by its index in the book's table.
    green.fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(Spreadsheet::Color::FromRgb(0xCEEFC6));
    const unsigned short dxf = book.IncrementalStyles().FindOrAdd(green);

    const std::int32_t index = book.GetExpressions().Add();
    // The expression lives in the book's list and is fetched back by the index Add returned. The
    // cast is to a reference, so an expression of another type would throw rather than give null.
    auto& limit = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
        *book.GetExpressions().Item(static_cast<unsigned>(index)));
    limit.SetSheet(sheet.SheetIndex());
    limit.SetFormula(u"=10");

    namespace CF = Spreadsheet::ConditionalFormatting;
    auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(factory.CreateItem());
    // The three item totals only; the sum in D5 would pass the limit as well and is kept out.
    item->Ranges().push_back(_st_range::FromText("D2:D4"));
    auto* rule = factory.CreateCellIs();
    // Strictly greater: the totals are 12 * 0.45 = 5.4, 5 * 2.8 = 14 and 8 * 1.25 = 10, so only
    // Notebooks turns green and Folders, at exactly ten, does not.
    rule->op = CF::Rules::CellIs::GreaterThan;
    rule->dxf = dxf;
    rule->priority = 1;
    rule->SetFormula1(&limit);
    item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(rule));
    sheet.GetConditionalFormats().Add(item);
}

// A column chart of the monthly sales beside their table.
void AddSalesChart(Spreadsheet::Book& book, Spreadsheet::Datasheet& sheet)
{
    namespace C = Spreadsheet::Charts;
    using Spreadsheet::SharedPtr;
    Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
    auto area = SharedPtr<C::Area>::Adopt(factory.CreateArea(&book));
    area->SetName(u"SalesChart");
    // Two corners, each given as row, offset, column, offset and counted from zero: from D2 to the
    // top left corner of J16. This keeps the chart clear of the table in columns A and B.
    area->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(1, 0, 3, 0, 15, 0, 9, 0));
    auto category = SharedPtr<C::Axis>::Adopt(factory.CreateAxisCat());
    category->id = 1;
    // The axes point at each other by id: 1 crosses 2 and 2 crosses 1. The group below uses the
    // same ids, so a changed id must be changed in all these places.
    category->crossAx = 2;
    category->SetLayoutMode(2); // below the plot
    category->tickLabelPosition = 3; // labels next to the axis
    auto value = SharedPtr<C::Axis>::Adopt(factory.CreateAxisVal());
    value->id = 2;
    value->crossAx = 1;
    value->SetLayoutMode(3); // left of the plot
    value->tickLabelPosition = 3;
    area->GetPlot().CategoryAxes().Insert(category);
    area->GetPlot().ValueAxes().Insert(value);
    auto group = SharedPtr<C::Bar>::Adopt(factory.CreateChartBar());
    group->horizontal = false;
    area->GetPlot().Insert(group);
    group->SetCategoryAxis(1);
    group->SetValueAxis(2);
    auto serie = SharedPtr<C::Serie>::Adopt(factory.CreateSerie());
    serie->index = 0;
    // The ranges are text and must follow what Fill writes on the sheet named Data: six months in
    // rows 2 to 7, without the headings in row 1 or the average in row 9.
    serie->SetCategories(SharedPtr<C::DataSet>::Adopt(factory.CreateDataSetRef(u"Data!$A$2:$A$7")));
    serie->SetValues(SharedPtr<C::DataSet>::Adopt(factory.CreateDataSetRef(u"Data!$B$2:$B$7")));
    group->GetSeries().Insert(serie);
    // The chart area is itself a shape. The pointer is built without Adopt because area still owns
    // the factory's reference; the list needs a share of its own that outlasts this function.
    sheet.GetShapes().Add(SharedPtr<Spreadsheet::Shapes::Shape>(area.Get()));
}

// The macros behind the buttons, and the form one of them opens: what is
// typed into the form goes to a cell of the first sheet.
void AddProject(Spreadsheet::Book& book)
{
    namespace V = Spreadsheet::Vba;
    using Spreadsheet::SharedPtr;
    Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
    V::Project& project = book.GetProject();

    auto module = SharedPtr<V::Module>::Adopt(factory.CreateCodeModule());
    module->SetName(u"Module1");
    // The macro finds its sheet by the name Summary, which Fill sets, and writes F2, next to the
    // Greeting label in E2.
    module->SetCode(u"Sub SayHello()\r\n"
                    u"    MsgBox \"Hello from the sample book.\"\r\n"
                    u"    Worksheets(\"Summary\").Range(\"F2\").Value = \"Hello\"\r\n"
                    u"End Sub\r\n"
                    u"\r\n"
                    u"Sub ShowNoteForm()\r\n"
                    u"    NoteForm.Show\r\n"
                    u"End Sub\r\n");
    project.Modules().Insert(module);

    auto form = SharedPtr<V::Form>::Adopt(factory.CreateForm());
    project.Forms().Insert(form);
    // The same name is used three times: here, in NoteForm.Show in Module1, and for the object
    // module below that holds the form's code.
    form->SetClassName(u"NoteForm");
    form->SetName(u"NoteForm");
    form->SetCaption(u"Note");
    // Sizes are in thousandths of an inch, so the form is 3 by 1.4 inches.
    form->SetWidth(3000);
    form->SetHeight(1400);
    form->SetStartUpPosition(1);
    auto box = SharedPtr<V::Control>::Adopt(factory.CreateControl(23));
    box->SetName(u"txtNote");
    box->SetLeft(100);
    // Tops are negative going down from the form's upper edge: the box spans 0.1 to 0.4 inch down,
    // and the button, at -600 and 400 high, 0.6 to 1 inch.
    box->SetTop(-100);
    box->SetWidth(2700);
    box->SetHeight(300);
    form->Insert(box);
    auto ok = SharedPtr<V::Control>::Adopt(factory.CreateControl(17));
    ok->SetName(u"btnOK");
    // Captions belong to some kinds of control only, so the cast is checked; a control without one
    // is still inserted.
    if (auto* captioned = dynamic_cast<V::Controls::ControlWithCaption*>(ok.Get()))
        captioned->SetCaption(u"OK");
    // Lines the button up with the right edge of the box: 1800 + 1000 and 100 + 2700 both give
    // 2800.
    ok->SetLeft(1800);
    ok->SetTop(-600);
    ok->SetWidth(1000);
    ok->SetHeight(400);
    form->Insert(ok);

    auto code = SharedPtr<V::ObjectModule>::Adopt(factory.CreateObjectModule());
    code->SetName(u"NoteForm");
    // The procedure is tied to the button by its name, btnOK, and reads the box as txtNote, so
    // renaming either control means changing this text. The note is copied to F4 before Unload Me
    // takes the form and its box away.
    code->SetCode(u"Private Sub btnOK_Click()\r\n"
                  u"    Worksheets(\"Summary\").Range(\"F4\").Value = txtNote.Text\r\n"
                  u"    Unload Me\r\n"
                  u"End Sub\r\n");
    project.Modules().Insert(code);
    // Ties the form to the module holding its event procedures; until here the two share only a
    // name.
    form->SetModule(code.Get());
}

// Fills the book in an order that later steps lean on: the name before the formula using it, and
// the Data sheet before the chart that reads it.
void Fill(Spreadsheet::Book& book)
{
    // Relies on the new book already having a first sheet, and on that sheet being a datasheet,
    // since the cast is unchecked.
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
    // The array's indexes are also the cell's row and column, so rows[4][3] lands in D5. The
    // bounds must follow the array's size; empty strings are skipped, which leaves C5 without an
    // entry.
    for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t c = 0; c < 4; ++c)
            if (*rows[r][c])
                Put(book, summary.SheetIndex(), r, c, rows[r][c]);
    Put(book, summary.SheetIndex(), 5, 0, u"Tax");
    // Tax on the sum: 5.4 + 14 + 10 = 29.4 in D5, times 0.2, gives 5.88.
    Put(book, summary.SheetIndex(), 5, 3, u"=D5*TaxRate");
    Format(book, summary, 1, 5, 2, 4); // #,##0.00
    Format(book, summary, 1, 5, 3, 4);

    Spreadsheet::Datasheet& data = AddSheet(book, u"Data");
    const std::uint16_t dataIndex = data.SheetIndex();
    Put(book, dataIndex, 0, 0, u"Month");
    Put(book, dataIndex, 0, 1, u"Sales");
    const char16_t* months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun"};
    const char16_t* sales[] = {u"120", u"135", u"150", u"110", u"170", u"160"};
    // Row 0 holds the headings, so entry i goes to row i + 1 and the six months fill A2:B7.
    for (std::int32_t i = 0; i < 6; ++i) {
        Put(book, dataIndex, i + 1, 0, months[i]);
        Put(book, dataIndex, i + 1, 1, sales[i]);
    }
    Put(book, dataIndex, 8, 0, u"Average");
    // 845 over six months, about 140.83. The row between the data and the average stays empty.
    Put(book, dataIndex, 8, 1, u"=AVERAGE(B2:B7)");

    AddHighlight(book, summary);
    AddSalesChart(book, data);

    // Two buttons on the first sheet: one greets and writes F2, one opens
    // the note form, which writes F4.
    Put(book, summary.SheetIndex(), 1, 4, u"Greeting");
    Put(book, summary.SheetIndex(), 3, 4, u"Note");
    AddMacroButton(summary, u"btnHello", u"Say hello", u"SayHello",
                   Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(7, 0, 0, 0, 9, 0, 2, 0));
    // Starts 400 into column C, while the first button ends where that column begins, which leaves
    // a gap between them.
    AddMacroButton(summary, u"btnNote", u"Write a note", u"ShowNoteForm",
                   Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(7, 0, 2, 400, 9, 0, 4, 400));
    AddProject(book);

    // A text box that says what the buttons do.
    auto hint = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateShape(Spreadsheet::Shapes::Text::TextBoxKind));
    if (hint) {
        hint->SetName(u"txtHint");
        hint->SetText(u"Each button runs a macro of this book.");
        // Sits below the buttons and ends at the same point across as the second one, 400 into
        // column E.
        hint->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(10, 0, 0, 0, 12, 0, 4, 400));
        namespace St = Spreadsheet::Shapes::Style;
        hint->GetStyle().SetFill(Spreadsheet::MakeShared<St::FillSolid>(Spreadsheet::Color::FromRgb(0xDDF4FF)));
        auto edge = Spreadsheet::MakeShared<St::Line>();
        edge->SetColor(Spreadsheet::Color::FromRgb(0xA0A0A0));
        edge->width = Spreadsheet::Defaults::LineWidth(1);
        hint->GetStyle().SetLine(edge);
        hint->GetStyle().SetGeometry(12); // a plain rectangle
        hint->SetFilled(true);
        hint->SetStroked(true);
        summary.GetShapes().Add(hint);
    }
}

} // namespace

// Builds the book in memory, calculates it and writes it out. Returns 2 for wrong arguments, 1
// when the output cannot be written and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample <output.xml>\n");
        return 2;
    }
    auto* application = new Quillan::CApplication;
    Spreadsheet::Application::SetInstance(application);
    // SetInstance holds its own reference, so the one from new is given up here. The pointer stays
    // usable until the instance is cleared near the end, and the helpers above reach the factory
    // through that instance.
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
    // Has to come after Fill and before Write, or the file would hold formulas without their
    // results.
    book->Calculate(true, 0xFFFF);
    const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
    const bool written = Platform::WriteWholeFile(argv[1], bytes.data(), bytes.size());
    // Done on success and failure alike, before the result is looked at. The bytes are a separate
    // copy, and neither the book nor the application is used after this.
    Spreadsheet::Application::SetInstance(nullptr);
    if (!written) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
