/*
 * Gives each test a fresh application, book and sheet, and builds charts on them through the
 * application's factory. Tests add a chart with AddChart, then fill its group with AddSerie, whose
 * references point at cells of the sheet. ThroughXml and LoadTestBook both wrap XML bytes in a
 * CChartBytesStream and load them into a new book, which the fixture keeps until the test ends.
 * The application is installed as the global instance, so it is set up before the book and taken
 * down after everything made with it.
 */
#pragma once
// A book made by the chart logic's factory over the workbook factory, with
// one worksheet and helpers that put charts on it the way the loaders do.

#include "charts/ChartFactory.h"

#include "foundation/Stream.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "storage/xml/book/Storage.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart_test {

namespace C = Spreadsheet::Charts;
using Spreadsheet::SharedPtr;

// Message boxes are recorded in order instead of shown, so a test never waits for a user; the
// caller gets 0 as the answer.
class CChartApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override
    {
        messages.push_back(prompt);
        return 0;
    }
    std::vector<std::u16string> messages;
};

// A readable stream over bytes, as the packed workbook is.
class CChartBytesStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    explicit CChartBytesStream(std::vector<std::uint8_t> bytes) : Spreadsheet::Stream(u"memory"), m_bytes(std::move(bytes)) {}
    const void* Cast(unsigned typeId) const override
    {
        // ReadableStream is the second base and lies at another address than Stream. The cast
        // moves the pointer there before it becomes void, where a plain this would point at the
        // wrong base.
        if (typeId == Spreadsheet::ReadableStream::TypeId())
            return static_cast<const Spreadsheet::ReadableStream*>(this);
        return Spreadsheet::Stream::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::ReadableStream::TypeId())
            return static_cast<Spreadsheet::ReadableStream*>(this);
        return Spreadsheet::Stream::Cast(typeId);
    }
    std::size_t Read(std::size_t size, void* buffer) override
    {
        // Reads stop at the end of the bytes: ten bytes read in fours give 4, 4, 2 and then 0. The
        // position never passes the size, so the unsigned subtraction cannot wrap.
        const std::size_t count = std::min(size, m_bytes.size() - m_position);
        std::copy_n(m_bytes.data() + m_position, count, static_cast<std::uint8_t*>(buffer));
        m_position += count;
        return count;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

class CChartBookFixture : public ::testing::Test {
protected:
    CChartBookFixture() : app(new CChartApplication)
    {
        Spreadsheet::Application::SetInstance(app);
        // Drops the reference that new gave. From here the installed instance keeps the
        // application alive, and app is a plain pointer to it.
        app->Release();
        // The factory must be in place before the book and the sheet are created through it.
        app->SetFactory(Spreadsheet::MakeShared<ChartLib::CFactory<WbLib::CFactory>>());
        XmlStorage::Register(*app);
        book = SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
    }
    ~CChartBookFixture() override
    {
        // Charts and books go first and the application last. Left to the members' own
        // destructors, they would be released after the instance is gone.
        areas.clear();
        loadedBooks.clear();
        sheet = nullptr;
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // The book as the XML format writes it, read into a new book.
    SharedPtr<Spreadsheet::Book> ThroughXml(Spreadsheet::Book& source)
    {
        CChartBytesStream stream(XmlStorage::CStorage::Write(source, false));
        auto loaded = SharedPtr<Spreadsheet::Book>::Adopt(Factory().CreateBook());
        // A failed load is recorded but the book is returned all the same, so the result is not
        // null, unlike that of LoadTestBook.
        EXPECT_TRUE(loaded->LoadFromStream(stream, u".xml", u"Packed"));
        loadedBooks.push_back(loaded);
        return loaded;
    }

    static std::string TestDataFolder()
    {
        const char* data = std::getenv("BRINDLE_TEST_DATA");
        // The fallback is relative, so it works from the folder that holds charts.
        return data ? data : "charts/tests/data";
    }

    // A book of the tests' data read through the XML storage; null when
    // the file is missing or does not load.
    SharedPtr<Spreadsheet::Book> LoadTestBook(const std::string& file)
    {
        std::ifstream in(TestDataFolder() + "/" + file, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty()) << file;
        CChartBytesStream stream(std::move(bytes));
        auto loaded = SharedPtr<Spreadsheet::Book>::Adopt(Factory().CreateBook());
        if (!loaded->LoadFromStream(stream, u".xml", u"Packed"))
            return {};
        // Keeps the book alive for a caller that holds on to a sheet or chart of it and lets the
        // returned pointer go.
        loadedBooks.push_back(loaded);
        return loaded;
    }

    Spreadsheet::Factory& Factory() { return app->GetFactory(); }

    void Put(const char* a1, const _st_variant& value)
    {
        const _st_range r = _st_range::FromText(a1);
        // A text that names several cells sets just the first: A1:B2 writes A1.
        sheet->GetCell(r.first.row, r.first.column, true)->SetValue(value);
    }

    // A chart on the sheet with one group of the kind ("bar", "line",
    // "scatter", "pie") over a category axis (id 1) and a value axis (id 2).
    C::Area& AddChart(const std::string& kind = "bar", bool dateCategories = false)
    {
        auto area = SharedPtr<C::Area>::Adopt(Factory().CreateArea(book.Get()));
        // The sheet gets a reference of its own to the chart, beside the one kept in areas.
        sheet->GetShapes().Add(SharedPtr<Spreadsheet::Shapes::Shape>(area.Get()));
        C::Plot& plot = area->GetPlot();
        SharedPtr<C::Axis> category;
        if (dateCategories)
            category = SharedPtr<C::Axis>::Adopt(Factory().CreateAxisDate());
        else
            category = SharedPtr<C::Axis>::Adopt(Factory().CreateAxisCat());
        category->id = 1;
        // The two axes name each other by id, and the group below finds them by the same ids, so
        // the numbers must change together.
        category->crossAx = 2;
        auto value = SharedPtr<C::Axis>::Adopt(Factory().CreateAxisVal());
        value->id = 2;
        value->crossAx = 1;
        // A pie's plot stays without axes although its group is given the ids 1 and 2 below.
        if (kind != "pie") {
            plot.CategoryAxes().Insert(category);
            plot.ValueAxes().Insert(value);
        }
        SharedPtr<C::Chart> group;
        // A kind not named here gives a bar chart, without an error.
        if (kind == "line")
            group = SharedPtr<C::Chart>::Adopt(Factory().CreateLine());
        else if (kind == "scatter")
            group = SharedPtr<C::Chart>::Adopt(Factory().CreateScatter());
        else if (kind == "pie")
            group = SharedPtr<C::Chart>::Adopt(Factory().CreatePie());
        else
            group = SharedPtr<C::Chart>::Adopt(Factory().CreateChartBar());
        plot.Insert(group);
        group->SetCategoryAxis(1);
        group->SetValueAxis(2);
        // Charts stay in the order they were added, so tests can pick them by index.
        areas.push_back(area);
        return *area;
    }

    static C::Chart& GroupOf(C::Area& area, unsigned index = 0) { return *area.GetPlot().Item(index); }
    // The group must be one that As2D accepts, as the result is used unchecked.
    static C::Chart2D& Group2D(C::Area& area) { return *ChartLib::As2D(&GroupOf(area)); }
    static C::AxisDynamic& ValueAxis(C::Area& area)
    {
        // Not for pies, which have no value axis to return.
        return *Spreadsheet::Cast::To<C::AxisDynamic>(GroupOf(area).ValueAxis());
    }

    // A series reading its values (and categories) by reference text, added
    // as the XML loader adds one.
    C::Serie& AddSerie(C::Chart& group, const std::u16string& values, const std::u16string& categories = {},
                       int index = -1)
    {
        auto serie = SharedPtr<C::Serie>::Adopt(Factory().CreateSerie());
        // Without an index the series takes the count before it is inserted: the first gets 0, the
        // second 1. An index given by the caller is used as it is, even if another series has it.
        serie->index = index >= 0 ? index : static_cast<int>(group.GetSeries().Count());
        if (!categories.empty()) {
            serie->SetCategories(SharedPtr<C::DataSet>::Adopt(Factory().CreateDataSetRef(categories)));
            // The bind comes after the data set is in place, and both come before the series joins
            // the group. An empty text skips the two steps.
            serie->BindCategories();
        }
        if (!values.empty()) {
            serie->SetValues(SharedPtr<C::DataSet>::Adopt(Factory().CreateDataSetRef(values)));
            serie->BindValues();
        }
        group.GetSeries().Insert(serie);
        return *serie;
    }

    static std::vector<std::u16string> Texts(const C::DataSet& data)
    {
        std::vector<std::u16string> texts;
        for (unsigned i = 0; i < data.PointCount(); ++i)
            texts.push_back(data.Point(i).IsEmpty() ? u"<empty>" : data.Point(i).ToString());
        return texts;
    }

    // Not owned: valid until the destructor clears the instance.
    CChartApplication* app;
    SharedPtr<Spreadsheet::Book> book;
    SharedPtr<Spreadsheet::Datasheet> sheet;
    std::vector<SharedPtr<C::Area>> areas;
    std::vector<SharedPtr<Spreadsheet::Book>> loadedBooks;
};

} // namespace chart_test
