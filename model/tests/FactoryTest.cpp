/*
 * Checks that the application's factory hands out objects of the right concrete type with the
 * right starting values. The tests cover validation rules, conditional-format rules, chart parts,
 * sheets and smaller parts such as tables and hyperlinks. Raw pointers from the factory go through
 * Own, which puts them under a smart pointer before anything is read from them. Where related
 * types share a base, the result is viewed as that base and cast down, so a sibling made by
 * mistake shows up.
 */
#include "BookTestSupport.h"
#include "foundation/Assert.h"
#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/ChartView.h"
#include "model/Chartsheet.h"
#include "model/ClipboardModel.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/CustomIcons.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/OleObject.h"
#include "model/SortSettings.h"
#include "model/Table.h"
#include "model/TableStyle.h"
#include "model/ValidationRule.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using namespace Spreadsheet::Testing;

namespace {

class FactoryFixture : public ::testing::Test, public ApplicationFixture {
protected:
    // Initialised from app, which belongs to the base class ApplicationFixture and so is
    // constructed before this member.
    Factory& factory = app->GetFactory();
};

// Wraps a raw pointer from a creation operation by adopting it. In Own(...)->field the temporary
// lives until the end of the full expression, so the field is read while the pointer is still
// held. Naming T, as in Own<R::Rule>(...), converts the pointer to that base first.
template <class T>
SharedPtr<T> Own(T* created)
{
    return SharedPtr<T>::Adopt(created);
}

TEST_F(FactoryFixture, ValidationRulesByKind)
{
    const auto date = Own(factory.CreateValidationRule(1));
    const auto list = Own(factory.CreateValidationRule(2));
    const auto number = Own(factory.CreateValidationRule(3));
    // ASSERT instead of EXPECT: a null or wrongly typed rule ends the test here, before Kind() is
    // called through it below.
    ASSERT_NE(dynamic_cast<Validation::RuleDate*>(date.Get()), nullptr);
    ASSERT_NE(dynamic_cast<Validation::RuleList*>(list.Get()), nullptr);
    ASSERT_NE(dynamic_cast<Validation::RuleNumber*>(number.Get()), nullptr);
    EXPECT_EQ(date->Kind(), 1);
    EXPECT_EQ(list->Kind(), 2);
    EXPECT_EQ(number->Kind(), 3);
    // The supported kinds run from 1 to 3, so 0 and 4 test the values just outside the range and
    // -1 a negative one.
    for (int kind : {0, 4, -1}) {
        try {
            Own(factory.CreateValidationRule(kind));
            // Reached only if no exception was thrown. FAIL leaves the test body, so the first
            // kind wrongly accepted ends the loop and is printed.
            FAIL() << kind;
        } catch (const CAssertException& e) {
            EXPECT_EQ(e.Message(), u"This type of Data Validation Rules is not supported");
        }
    }
}

TEST_F(FactoryFixture, ConditionalFormatRulesStartWithTheirDefaults)
{
    namespace R = ConditionalFormatting::Rules;
    EXPECT_NE(Own(factory.CreateItem()), nullptr);
    EXPECT_EQ(Own(factory.CreateAboveAverage())->above, 1);
    EXPECT_TRUE(Own(factory.CreateColorScale())->Colors().empty());
    // Kept in a named pointer because the loop walks a member of the object; before C++23, a
    // temporary in the range expression would be destroyed before the first pass.
    const auto bar = Own(factory.CreateDataBar());
    for (auto setting : bar->settings)
        EXPECT_EQ(setting, 0);
    EXPECT_EQ(Own(factory.CreateIconSet())->icons, 1);
    EXPECT_EQ(Own(factory.CreateContainsErrors())->GetFormula(), nullptr);
    EXPECT_EQ(Own(factory.CreateNotContainsErrors())->GetFormula(), nullptr);
    const auto text = Own(factory.CreateContainsText());
    EXPECT_EQ(text->op, -1);
    EXPECT_TRUE(text->text.empty());
    EXPECT_EQ(text->GetFormula(), nullptr);
    const auto top = Own(factory.CreateTop10());
    EXPECT_EQ(top->bottom, 0);
    EXPECT_EQ(top->percent, 0);
    EXPECT_EQ(top->rank, 10);
    // Each creation operation makes its own kind, not a sibling.
    EXPECT_NE(dynamic_cast<R::CellIs*>(Own<R::Rule>(factory.CreateCellIs()).Get()), nullptr);
    // Held as the base R::Rule, so the cast is decided at run time by the object's real type.
    EXPECT_NE(dynamic_cast<R::DuplicateValues*>(Own<R::Rule>(factory.CreateDuplicateValues()).Get()), nullptr);
    EXPECT_NE(dynamic_cast<R::ContainsBlanks*>(Own<R::Rule>(factory.CreateContainsBlanks()).Get()), nullptr);
    EXPECT_NE(dynamic_cast<R::NotContainsBlanks*>(Own<R::Rule>(factory.CreateNotContainsBlanks()).Get()), nullptr);
    EXPECT_NE(dynamic_cast<R::Formula*>(Own<R::Rule>(factory.CreateFormula()).Get()), nullptr);
}

TEST_F(FactoryFixture, ChartParts)
{
    // Declared first and so destroyed last: the area and the sheets below are created with its
    // address.
    Book book;
    const auto area = Own(factory.CreateArea(&book));
    EXPECT_EQ(area->Kind(), 2) << "a chart area is the shape of kind 2";
    EXPECT_EQ(Own(factory.CreateAxisCat())->Kind(), Charts::Axis::KindCategory);
    EXPECT_NE(Cast::To<Charts::AxisDate>(Own<Charts::Axis>(factory.CreateAxisDate()).Get()), nullptr);
    EXPECT_NE(Cast::To<Charts::AxisVal>(Own<Charts::Axis>(factory.CreateAxisVal()).Get()), nullptr);
    EXPECT_EQ(Own(factory.CreateDataSetRef(u"Sheet1!A1:A3"))->Reference(), u"Sheet1!A1:A3");
    EXPECT_NE(dynamic_cast<Charts::Bar*>(Own<Charts::Chart>(factory.CreateChartBar()).Get()), nullptr);
    EXPECT_NE(dynamic_cast<Charts::Line*>(Own<Charts::Chart>(factory.CreateLine()).Get()), nullptr);
    EXPECT_NE(dynamic_cast<Charts::Scatter*>(Own<Charts::Chart>(factory.CreateScatter()).Get()), nullptr);
    // The flat pie is checked by what it is not: it must fail the cast to Pie3D that the next
    // line's object passes.
    EXPECT_EQ(dynamic_cast<Charts::Pie3D*>(Own<Charts::Chart>(factory.CreatePie()).Get()), nullptr);
    EXPECT_NE(dynamic_cast<Charts::Pie3D*>(Own<Charts::Chart>(factory.CreatePie3D()).Get()), nullptr);
    EXPECT_NE(Own(factory.CreatePlot()), nullptr);
    EXPECT_NE(Own(factory.CreateSerie()), nullptr);
    // No Own here: the result has a Get() of its own, so it is not a raw pointer waiting to be
    // adopted.
    EXPECT_NE(dynamic_cast<ChartView*>(factory.CreateChartView().Get()), nullptr);
    const auto chartsheet = Own(factory.CreateChartsheet(&book, 2));
    EXPECT_EQ(chartsheet->SheetKind(), Chartsheet::ChartsheetKind);
    EXPECT_EQ(chartsheet->SheetIndex(), 2);
    // Only a datasheet is taken for one.
    const auto datasheet = Own<Sheet>(factory.CreateDatasheet(&book, 3));
    EXPECT_EQ(Datasheet::Of(chartsheet.Get()), nullptr);
    // Asks the same question through a pointer to const, which must give the same null answer.
    EXPECT_EQ(Datasheet::Of(static_cast<const Sheet*>(chartsheet.Get())), nullptr);
    EXPECT_EQ(Datasheet::Of(datasheet.Get()), static_cast<Datasheet*>(datasheet.Get()));
    EXPECT_EQ(Datasheet::Of(static_cast<Sheet*>(nullptr)), nullptr);
}

TEST_F(FactoryFixture, SheetAndApplicationParts)
{
    EXPECT_NE(Own(factory.CreateClipboard()), nullptr);
    EXPECT_NE(Own(factory.CreateCustomIcons()), nullptr);
    EXPECT_NE(Own(factory.CreateOleObject()), nullptr);
    // A null cell or owner is accepted at creation, and the getter hands that null back.
    EXPECT_EQ(Own(factory.CreateHyperlink(nullptr))->GetCell(), nullptr);
    EXPECT_NE(Own(factory.CreateTable()), nullptr);
    EXPECT_NE(Own(factory.CreateTableColumn()), nullptr);
    EXPECT_EQ(Own(factory.CreateFilter())->buttonVisible, 1);
    EXPECT_EQ(Own(factory.CreateTableStyle(nullptr))->Value(), 0u);
    EXPECT_EQ(Own(factory.CreateSort(nullptr))->Owner(), nullptr);
}

} // namespace
