/*
 * Checks finding an object's kind through a visitor, on a small sheet family defined here. Accept
 * reports the object first as its base and then as its kind, and the cast visitor keeps the
 * address from the call that matches its target type and constness. Result is therefore read after
 * Accept.
 */
#include "foundation/CastVisitor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A small family: a base with two kinds, the convention of every visitor
// family (base visited before the kind).
class Sheet;
class Datasheet;
class Chartsheet;

struct SheetVisitor {
    virtual ~SheetVisitor() = default;
    // Empty bodies let a visitor override only the overloads it needs.
    virtual void Visit(Datasheet&) {}
    virtual void Visit(Chartsheet&) {}
    virtual void Visit(Sheet&) {}
    virtual void Visit(const Datasheet&) {}
    virtual void Visit(const Chartsheet&) {}
    virtual void Visit(const Sheet&) {}
};

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual void Accept(SheetVisitor& visitor) { visitor.Visit(*this); }
    virtual void Accept(SheetVisitor& visitor) const { visitor.Visit(*this); }
};

// Kind must be the class deriving from SheetKind<Kind>, or the static_cast below would be invalid.
template <class Kind>
class SheetKind : public Sheet {
public:
    void Accept(SheetVisitor& visitor) override
    {
        // The qualified name bypasses virtual dispatch; a plain Accept call would recurse without
        // end.
        Sheet::Accept(visitor);
        visitor.Visit(static_cast<Kind&>(*this));
    }
    void Accept(SheetVisitor& visitor) const override
    {
        Sheet::Accept(visitor);
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

class Datasheet : public SheetKind<Datasheet> {};
class Chartsheet : public SheetKind<Chartsheet> {};

} // namespace

TEST(CastVisitor, FindsOnlyItsKindAndConstness)
{
    Datasheet data;
    Chartsheet chart;

    Utils::CCastVisitor<Chartsheet, SheetVisitor> toChart;
    EXPECT_EQ(toChart.Result(), nullptr);
    data.Accept(toChart);
    EXPECT_EQ(toChart.Result(), nullptr);
    chart.Accept(toChart);
    EXPECT_EQ(toChart.Result(), &chart);

    // A const cast visitor ignores mutable visits, and the other way round.
    Utils::CCastVisitor<const Datasheet, SheetVisitor> toConstData;
    data.Accept(toConstData);
    EXPECT_EQ(toConstData.Result(), nullptr);
    // as_const selects the const Accept, which leads to the const Visit overloads.
    std::as_const(data).Accept(toConstData);
    EXPECT_EQ(toConstData.Result(), &data);

    Utils::CCastVisitor<Datasheet, SheetVisitor> toData;
    std::as_const(data).Accept(toData);
    EXPECT_EQ(toData.Result(), nullptr);

    // The family's base is a kind like any other.
    Utils::CCastVisitor<Sheet, SheetVisitor> toSheet;
    chart.Accept(toSheet);
    EXPECT_EQ(toSheet.Result(), static_cast<Sheet*>(&chart));
}

TEST(CastVisitor, AcceptVisitsTheBaseBeforeTheKind)
{
    struct Order : SheetVisitor {
        std::string calls;
        // These overrides hide the other Visit overloads in Order, but Accept calls through
        // SheetVisitor&, where all remain visible.
        void Visit(Sheet&) override { calls += "sheet "; }
        void Visit(Datasheet&) override { calls += "datasheet "; }
    } order;
    Datasheet data;
    data.Accept(order);
    EXPECT_EQ(order.calls, "sheet datasheet ");
}
