// Charts of an opened .xlsx package, made by the chart logic's factory: the
// series read the cells their references name, literal series keep their
// points, and names read their cells.

#include "charts/tests/ChartTestSupport.h"

#include "foundation/Utf.h"
#include "model/Chartsheet.h"
#include "model/RichText.h"
#include "storage/xlsx/Storage.h"

namespace chart_test {

namespace {

class CXlsxChartData : public CChartBookFixture {
protected:
    CXlsxChartData() { Xlsm::Register(*app); }

    SharedPtr<Spreadsheet::Book> OpenSeed()
    {
        auto loaded = SharedPtr<Spreadsheet::Book>::Adopt(Factory().CreateBook());
        EXPECT_TRUE(loaded->LoadFromPath(Utils::DecodeUtf8(BRINDLE_XLSX_CHART_SEED)));
        EXPECT_TRUE(app->messages.empty());
        loaded->Open();
        loadedBooks.push_back(loaded);
        return loaded;
    }

    static C::Chart& ChartAt(Spreadsheet::Sheet& sheet, unsigned index)
    {
        auto* area = dynamic_cast<C::Area*>(sheet.GetShapes().Item(index).Get());
        if (!area || area->GetPlot().Count() == 0)
            throw std::runtime_error("no chart there");
        return *area->GetPlot().Item(0u);
    }

    static std::u16string NameOf(const C::Serie& serie)
    {
        std::u16string text;
        for (const auto& block : serie.Name())
            for (const auto& item : *block)
                text += item->Text();
        return text;
    }
};

} // namespace

TEST_F(CXlsxChartData, SeriesReadTheCellsTheirReferencesName)
{
    SharedPtr<Spreadsheet::Book> loaded = OpenSeed();
    Spreadsheet::Sheet& data = *loaded->GetSheets().Item(uint32_t{0});

    const C::Serie& bar = *ChartAt(data, 0).GetSeries().Item(0u);
    ASSERT_TRUE(bar.Values() && bar.Categories());
    EXPECT_EQ(Texts(*bar.Values()), (std::vector<std::u16string>{u"2", u"4", u"6", u"8", u"10"}));
    EXPECT_EQ(Texts(*bar.Categories()), (std::vector<std::u16string>{u"r1", u"r2", u"r3", u"r4", u"r5"}));
    EXPECT_EQ(NameOf(bar), u"A");

    // The pie's second series is literal: its points as the part gives them.
    C::Chart& pie = ChartAt(data, 2);
    ASSERT_EQ(pie.GetSeries().Count(), 2u);
    const C::Serie& literal = *pie.GetSeries().Item(1u);
    EXPECT_EQ(Texts(*literal.Values()), (std::vector<std::u16string>{u"1", u"0.1"}));
    EXPECT_EQ(NameOf(literal), u"Literal");

    const C::Serie& scatter = *ChartAt(data, 4).GetSeries().Item(0u);
    EXPECT_EQ(Texts(*scatter.Categories()), (std::vector<std::u16string>{u"2", u"4", u"6", u"8", u"10"}));
    EXPECT_EQ(Texts(*scatter.Values()), (std::vector<std::u16string>{u"1", u"4", u"9", u"16", u"25"}));

    // The chart sheet's chart reads the data sheet too.
    auto* chartsheet = dynamic_cast<Spreadsheet::Chartsheet*>(loaded->GetSheets().Item(uint32_t{1}));
    ASSERT_TRUE(chartsheet && chartsheet->Chart());
    const C::Serie& second = *chartsheet->Chart()->GetPlot().Item(0u)->GetSeries().Item(1u);
    EXPECT_EQ(Texts(*second.Values()), (std::vector<std::u16string>{u"1", u"4", u"9", u"16", u"25"}));
}

} // namespace chart_test
