/*
 * Builds one workbook with six charts, writes it as XML bytes and feeds them to chart_fuzz::Run,
 * first whole and then damaged. RichBook makes the bytes from the fixture's sheet, and both the
 * damage test and the seed writer start from it. The damage test edits a fresh copy in each round,
 * so damage does not pile up from one round to the next. A further test reads its bytes from a
 * seed file and bounds the time and memory of one run.
 */
#include "charts/fuzz/ChartFuzzRun.h"
#include "charts/tests/ChartTestSupport.h"

#include "model/Anchors.h"
#include "model/ChartArea.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/RichText.h"

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <unistd.h>
#include <fstream>
#include <random>

namespace chart_test {

namespace {

// A book with a chart of each kind the views know, on one sheet with its
// data, in the XML format.
class CChartFuzz : public CChartBookFixture {
protected:
    std::vector<std::uint8_t> RichBook()
    {
        for (int row = 0; row < 6; ++row) {
            // Six dates nine days apart, 45306 to 45351, beside values from -2 to 5.5, so the
            // series have points on both sides of zero. Column C holds the letters a to f as text
            // categories.
            sheet->GetCell(row, 0, true)->SetValue(_st_variant(45306.0 + row * 9, VariantType::Date));
            sheet->GetCell(row, 1, true)->SetValue(_st_variant(row * 1.5 - 2));
            sheet->GetCell(row, 2, true)->SetValue(std::u16string(1, static_cast<char16_t>(u'a' + row)));
        }
        const char* kinds[] = {"bar", "line", "scatter", "pie"};
        // Five rounds over four kinds: the fifth is a bar chart again, now on a date axis. The
        // later lines that pick areas[0] as a bar and areas[3] as a pie rely on this order.
        for (int i = 0; i < 5; ++i) {
            C::Area& area = AddChart(kinds[i % 4], i == 4);
            area.SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(0, i * 3000, 5000, 3000));
            area.SetWidth(5000);
            area.SetHeight(3000);
            area.GetLegend().SetLayoutMode(1 + i % 5);
            area.GetTitle().SetLayoutMode(i % 3);
            area.roundedCorners = i % 2 == 1;
            // AddChart puts no axes in a pie's plot, so both pointers are checked before use.
            for (C::Axis* axis : {GroupOf(area).CategoryAxis(), GroupOf(area).ValueAxis()})
                if (axis) {
                    axis->SetLayoutMode(axis == GroupOf(area).ValueAxis() ? 3 : 2);
                    axis->tickLabelPosition = 2;
                    axis->majorTickMark = 2;
                }
            C::Serie& serie = AddSerie(GroupOf(area), u"Sheet1!$B$1:$B$6", i == 1 ? u"Sheet1!$C$1:$C$6" : u"Sheet1!$A$1:$A$6");
            auto labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();
            labels->flags = 0x62;
            serie.SetLabels(labels);
            // Four points against the first series' six, and no categories, so the series of one
            // group differ in length.
            AddSerie(GroupOf(area), u"Sheet1!B2:B5");
        }
        // Extremes the group views must hold: no gap, overlaps beyond a bar,
        // percent stacks, explosions far past the radius, a tilt past a
        // quarter turn.
        auto& bar = static_cast<C::Bar&>(GroupOf(*areas[0]));
        bar.gapWidth = 0;
        bar.overlap = 300;
        bar.grouping = 2;
        GroupOf(*areas[3]).GetSeries().Item(0)->explosion = 100000;
        // AddChart knows no 3D pie, so its flat group is swapped for one. This has to come before
        // AddSerie, or the series would go with the removed group.
        C::Area& pie3D = AddChart("pie");
        pie3D.GetPlot().RemoveAt(0);
        pie3D.GetPlot().Insert(SharedPtr<C::Chart>::Adopt(Factory().CreatePie3D()));
        pie3D.SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(0, 15000, 5000, 3000));
        pie3D.SetWidth(5000);
        pie3D.SetHeight(3000);
        auto view = Spreadsheet::MakeShared<C::View3D>();
        view->rotX = 200;
        view->rotY = -1000;
        pie3D.SetView3D(view);
        C::Serie& slices = AddSerie(GroupOf(pie3D), u"Sheet1!$B$1:$B$6");
        auto point = Spreadsheet::MakeShared<C::DataPoint>();
        point->explosion = 40;
        slices.Points().Insert(point);
        auto outside = Spreadsheet::MakeShared<C::DataLabels::Labels>();
        outside->flags = 0x10;
        outside->position = 1;
        slices.SetLabels(outside);
        book->Open();
        return XmlStorage::CStorage::Write(*book, false);
    }
};

} // namespace

TEST_F(CChartFuzz, DamagedChartBooksLoadRefreshAndPaintCleanly)
{
    const std::vector<std::uint8_t> bytes = RichBook();
    ASSERT_TRUE(chart_fuzz::Run(bytes.data(), bytes.size()));
    // The fixed seed gives the same edits in every run, so a failing round can be repeated.
    std::mt19937 random(76);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> text = bytes;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int edit = 0; edit < edits; ++edit) {
            // The text cannot run empty here: an edit removes at most 8 bytes, so a round of four
            // removes at most 32.
            const std::size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text[at] = static_cast<std::uint8_t>('0' + random() % 10); break;
            // Removes one to eight bytes, cut off at the end of the text: at the last byte just
            // that one goes.
            case 1: text.erase(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(std::min(text.size(), at + 1 + random() % 8))); break;
            case 2: text[at] = static_cast<std::uint8_t>(random() % 128); break;
            default: {
                const std::size_t from = random() % text.size();
                const std::size_t count = std::min<std::size_t>(1 + random() % 16, text.size() - from);
                // The piece is copied out first, since a vector must not be given iterators into
                // itself to insert.
                const std::vector<std::uint8_t> piece(text.begin() + static_cast<long>(from),
                                                      text.begin() + static_cast<long>(from + count));
                text.insert(text.begin() + static_cast<long>(at), piece.begin(), piece.end());
                break;
            }
            }
        }
        // The result is not checked, as a damaged book may be refused; the run just has to come
        // back.
        chart_fuzz::Run(text.data(), text.size());
    }
}

// The fuzz seed whose axis text is 2^31 points: its labels are laid out and
// drawn at the largest size a font can have, not inches tall, so the run
// costs what a chart costs.
TEST_F(CChartFuzz, ATextSizeOfTwoToTheThirtyFirstPointsStaysCheap)
{
    std::ifstream file(BRINDLE_CHART_FONT_SEED, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty());
    // The second number in statm is the resident size in pages, hence the product with the page
    // size.
    const auto resident = [] {
        long pages = 0, inCore = 0;
        std::ifstream("/proc/self/statm") >> pages >> inCore;
        return static_cast<std::size_t>(inCore) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    };
    const std::size_t before = resident();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(chart_fuzz::Run(bytes.data(), bytes.size()));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    const std::size_t after = resident();
    // The sizes are unsigned, so a process that shrank counts as no growth instead of wrapping to
    // a huge number. The bound is 128 MiB.
    EXPECT_LT(after > before ? after - before : 0, std::size_t{128} << 20);
}

// Run by hand with --gtest_also_run_disabled_tests to renew the seed of the
// fuzz target: CHART_SEED_OUT names the file.
TEST_F(CChartFuzz, DISABLED_WriteSeed)
{
    const std::vector<std::uint8_t> bytes = RichBook();
    const char* out = std::getenv("CHART_SEED_OUT");
    ASSERT_NE(out, nullptr);
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

} // namespace chart_test
