#pragma once
// A book of worksheets built through the application's factory, an area of
// a fixed page size for recording tests, and a device context that keeps
// what is drawn on it.

#include "print/Area.h"
#include "print/CmdRecordingDC.h"
#include "print/Printer.h"

#include "drawing/DeviceContext.h"
#include "foundation/CellRange.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace print_test {

// Pages of a fixed size, all margins 0, the page grid from x = 0, y = 0.
class CFixedArea : public PrintLib::CArea {
public:
    CFixedArea(int width, int height)
    {
        m_settings.format = 0;
        m_settings.customWidth = width;
        m_settings.customHeight = height;
        m_settings.margins.left = m_settings.margins.right = m_settings.margins.top = m_settings.margins.bottom = 0;
    }
    const Spreadsheet::Print::PageSettings& GetPageSettings() const override { return m_settings; }
    Spreadsheet::PageSetup* GetPageSetup() const override { return nullptr; }
    // The page whose rectangle has this top-left corner, or null.
    PrintLib::CPage* PageWithCorner(int left, int top)
    {
        for (std::size_t i = 0; i < PageCount(); ++i)
            if (GetPage(i).rect.left == left && GetPage(i).rect.top == top)
                return &GetPage(i);
        return nullptr;
    }

private:
    Spreadsheet::Print::PageSettings m_settings;
};

class CRecordingApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override
    {
        messages.push_back(prompt);
        return 1;
    }
    _st_variant GetSaveAsFilename(const std::u16string& initialName, const std::u16string& filter, unsigned,
                                  const std::u16string&, const std::u16string&) override
    {
        asked.push_back(initialName + u" " + filter);
        return saveAs.empty() ? _st_variant(false) : _st_variant(saveAs);
    }
    std::vector<std::u16string> messages;
    std::vector<std::u16string> asked;
    std::u16string saveAs; // empty: the dialog is cancelled
};

class CBookFixture {
public:
    CBookFixture() : app(new CRecordingApplication)
    {
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        book->SetName(u"Ledger");
        sheet = AddSheet(u"Sheet1");
    }
    virtual ~CBookFixture()
    {
        sheet = nullptr;
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }

    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> AddSheet(const std::u16string& name)
    {
        auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            app->GetFactory().CreateDatasheet(book.Get(), book->GetSheets().Count()));
        added->SetName(name);
        book->GetSheets().Add(added.Get());
        return added;
    }
    static Spreadsheet::Cell& Put(Spreadsheet::Datasheet& on, const char* a1, const _st_variant& value)
    {
        const _st_range r = _st_range::FromText(a1);
        Spreadsheet::Cell* cell = on.GetCell(r.first.row, r.first.column, true);
        cell->SetValue(value);
        return *cell;
    }
    Spreadsheet::Cell& Put(const char* a1, const _st_variant& value) { return Put(*sheet, a1, value); }
    std::uint16_t FillFormat(std::uint32_t colour)
    {
        Spreadsheet::Style format;
        format.SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Color::FromRgb(colour))));
        return book->Styles().FindOrAdd(format);
    }
    // Black edges of the line style on all four sides.
    std::uint16_t BorderFormat(std::int32_t style)
    {
        Spreadsheet::Style format;
        format.SetBorder(book->Borders().FindOrAdd(Spreadsheet::Border(style, Spreadsheet::Color::FromRgb(0))));
        return book->Styles().FindOrAdd(format);
    }

    CRecordingApplication* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
};

// What a replayed page draws: texts (with the height of their own font, 0
// without one), fills and lines, in order. It has no canvas: window
// origins stay 0, 0.
class CKeepingContext : public DrawingLib::CDeviceContext {
public:
    CKeepingContext() : CDeviceContext(nullptr, 1.0) {}
    struct Text {
        CPoint at;
        std::u16string text;
        std::uint32_t colour;
        double fontHeight;
    };
    bool TextOut(int x, int y, const char16_t* chars, int length) override
    {
        texts.push_back({{x, y}, std::u16string(chars, std::size_t(length)), colour,
                         fonts.empty() ? 0 : fonts.back()->Description().height});
        return true;
    }
    using DrawingLib::CDeviceContext::TextOut;
    void FillRect(const CRect& rect, std::uint32_t c) override { fills.push_back({rect, c}); }
    void DrawLine(CPoint a, CPoint b, int, std::uint32_t, int) override { lines.push_back({a, b}); }
    void SelectFont(Platform::Font* font) override
    {
        if (font)
            fonts.push_back(font);
        else if (!fonts.empty())
            fonts.pop_back();
    }
    void SelectFont(Platform::Font& font) override { SelectFont(&font); }
    std::uint32_t SetTextColor(std::uint32_t c) override
    {
        std::swap(colour, c);
        return c;
    }
    std::vector<Text> texts;
    std::vector<std::pair<CRect, std::uint32_t>> fills;
    std::vector<std::pair<CPoint, CPoint>> lines;
    std::vector<Platform::Font*> fonts;
    std::uint32_t colour = 0;
};

// A ledger of 300 rows by 12 columns of an inch, rows of a quarter inch
// (38 a page on Letter), each cell holding "R<row>C<column>." (1-based),
// with "Page &P of &N" centred in the header and the sheet's name in the
// footer.
inline constexpr int kLedgerRows = 300;
inline constexpr int kLedgerColumns = 12;
inline constexpr int kLedgerColumnWidth = 1000;
inline constexpr int kLedgerRowHeight = 250;
inline std::string LedgerCell(int row, int column)
{
    return "R" + std::to_string(row) + "C" + std::to_string(column) + ".";
}
inline void FillLedger(Spreadsheet::Datasheet& sheet);

// Every text of a job page, joined in drawing order.
inline std::u16string PageText(PrintLib::CPrinter& job, std::size_t page)
{
    CKeepingContext dc;
    job.DrawPage(dc, page);
    std::u16string all;
    for (const auto& t : dc.texts)
        all += t.text;
    return all;
}

} // namespace print_test

#include "controls/Control.h"
#include "controls/ControlVba.h"
#include "controls/SheetView.h"
#include "model/Anchors.h"
#include "model/Shape.h"
#include "model/ShapeList.h"

namespace print_test {

// Shape views until the shape views of the program land: each fills its
// rectangle with one colour.
class CFilledShapeView : public VirtualControls::CControl, public ShapeUI::CControlImpl {
public:
    explicit CFilledShapeView(const Spreadsheet::Vba::ControlData& model)
        : m_width(model.Width()), m_height(model.Height())
    {
    }
    // The shape part of a shape view, as shape views answer.
    const void* Cast(unsigned typeId) const override
    {
        return typeId == ShapeUI::CControlImpl::TypeId() ? static_cast<const ShapeUI::CControlImpl*>(this) : nullptr;
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == ShapeUI::CControlImpl::TypeId() ? static_cast<ShapeUI::CControlImpl*>(this) : nullptr;
    }
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    void SetSize(int width, int height) override
    {
        m_width = width;
        m_height = height;
    }
    void Paint(DrawingLib::IDeviceContext& dc) override
    {
        paintedZoom = zoom;
        dc.FillRect({0, 0, m_width, -m_height}, kColour);
    }
    static constexpr std::uint32_t kColour = 0x00AA00;
    static inline double paintedZoom = 0;

private:
    int m_width;
    int m_height;
};

class CFilledShapeFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        return model ? new CFilledShapeView(*model) : nullptr;
    }
};

// Registers the filled shape views for the scope.
class CShapeViews {
public:
    CShapeViews()
    {
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CFilledShapeFactory));
    }
    ~CShapeViews() { VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>()); }
};

// A text shape of the size, anchored at one cell.
inline Spreadsheet::Shapes::Shape& AddShapeAt(Spreadsheet::Sheet& sheet, const char* a1, int width, int height)
{
    const _st_range cell = _st_range::FromText(a1);
    auto shape = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(new Spreadsheet::Shapes::Text);
    shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(cell.first.row, 0, cell.first.column, 0));
    // A one-cell anchor's shape takes its size from its extent, in EMU.
    shape->GetTransformation().extentWidth = width * 9144 / 10;
    shape->GetTransformation().extentHeight = height * 9144 / 10;
    sheet.GetShapes().Add(shape);
    return *shape;
}

} // namespace print_test

#include "model/Columns.h"
#include "model/PrintHeaders.h"
#include "model/Rows.h"

namespace print_test {

inline void FillLedger(Spreadsheet::Datasheet& sheet)
{
    namespace H = Spreadsheet::Print::Header;
    sheet.GetColumns().SetWidth(0, kLedgerColumns - 1, kLedgerColumnWidth);
    sheet.GetRows().SetHeight(0, kLedgerRows - 1, kLedgerRowHeight);
    for (int r = 1; r <= kLedgerRows; ++r)
        for (int c = 1; c <= kLedgerColumns; ++c) {
            const std::string text = LedgerCell(r, c);
            sheet.GetCell(r - 1, c - 1, true)->SetValue(std::u16string(text.begin(), text.end()));
        }
    auto header = Spreadsheet::MakeShared<H::Header>();
    header->Centre().Insert(Spreadsheet::MakeShared<H::Text>(u"Page "));
    header->Centre().Insert(Spreadsheet::MakeShared<H::CurrentPage>());
    header->Centre().Insert(Spreadsheet::MakeShared<H::Text>(u" of "));
    header->Centre().Insert(Spreadsheet::MakeShared<H::TotalPages>());
    auto footer = Spreadsheet::MakeShared<H::Header>();
    footer->Centre().Insert(Spreadsheet::MakeShared<H::SheetName>());
    sheet.GetHeaders().oddHeader = header;
    sheet.GetHeaders().oddFooter = footer;
}

} // namespace print_test
