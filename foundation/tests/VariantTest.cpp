#include "foundation/Assert.h"
#include "foundation/Object.h"
#include "foundation/VariantArray.h"

#include <memory>

#include <gtest/gtest.h>

using Spreadsheet::ErrorCode;

namespace {

std::string AsciiOf(const std::u16string& s) { return std::string(s.begin(), s.end()); }

_st_variant Date(double serial) { return _st_variant(serial, VariantType::Date); }

} // namespace

TEST(Variant, InlineValuesStaySmall)
{
    static_assert(sizeof(_st_variant) == 16);
    EXPECT_EQ(_st_variant().Type(), VariantType::Empty);
    EXPECT_EQ(_st_variant(1.5).Type(), VariantType::Number);
    EXPECT_EQ(_st_variant(int32_t{-3}).ToDouble(), -3);
    EXPECT_EQ(_st_variant(uint32_t{4000000000u}).ToDouble(), 4e9);
    EXPECT_EQ(_st_variant(uint8_t{7}).Type(), VariantType::Number);
    EXPECT_EQ(_st_variant(true).Type(), VariantType::Boolean);
    EXPECT_EQ(_st_variant(Spreadsheet::ErrorNA).GetError(), 42u);
    EXPECT_EQ(Date(45000).Type(), VariantType::Date);
    EXPECT_THROW(_st_variant(1.0, VariantType::String), CAssertException);
    EXPECT_EQ(_st_variant::FromUtf8("\xC3\xA9t\xC3\xA9").GetString(), u"\u00e9t\u00e9");
    EXPECT_EQ(_st_variant::Empty().Type(), VariantType::Empty);
}

TEST(Variant, ErrorCodesAndTexts)
{
    const std::pair<uint32_t, const char*> errors[] = {
        {0, "#NULL!"}, {7, "#DIV/0!"}, {15, "#VALUE!"}, {23, "#REF!"},
        {29, "#NAME?"}, {36, "#NUM!"}, {42, "#N/A"},    {43, "#DATA!"},
    };
    for (auto [code, text] : errors) {
        EXPECT_EQ(AsciiOf(_st_variant::Error(code).ToString()), text);
        if (code != 43) {
            EXPECT_EQ(Spreadsheet::ParseErrorLiteral(text), code) << text;
            std::u16string lower(Spreadsheet::ErrorTextLower(code));
            EXPECT_EQ(Spreadsheet::ParseErrorLiteral(AsciiOf(lower)), code);
        }
    }
    EXPECT_EQ(Spreadsheet::ErrorTextLower(43), u"");
    EXPECT_EQ(Spreadsheet::ErrorText(99), u"");
    EXPECT_EQ(Spreadsheet::ParseErrorLiteral("#Name!"), 29u);
    EXPECT_EQ(Spreadsheet::ParseErrorLiteral("#oops"), 15u);
    EXPECT_EQ(_st_variant::Error(99).ToString(), u"");
}

TEST(Variant, EqualityAndOrder)
{
    EXPECT_EQ(_st_variant(1.0), _st_variant(1 + 5e-8));
    EXPECT_NE(_st_variant(1.0), _st_variant(1 + 2e-7));
    EXPECT_FALSE(_st_variant(1.0).IsExactlyEqual(1 + 5e-8));
    EXPECT_TRUE(Date(2).IsExactlyEqual(Date(2)));
    EXPECT_NE(Date(2), _st_variant(2.0));
    EXPECT_EQ(_st_variant(u"abc"), _st_variant(u"ABC"));
    EXPECT_EQ(_st_variant(u"\u00e9t\u00e9"), _st_variant(u"\u00c9T\u00c9"));
    EXPECT_LT(_st_variant(u"abc"), _st_variant(u"ABD"));
    EXPECT_LT(_st_variant(u"_"), _st_variant(u"a"));  // compared in small letters
    EXPECT_LT(_st_variant(1e9), _st_variant(u""));
    EXPECT_LT(_st_variant(false), _st_variant(true));
    EXPECT_FALSE(_st_variant(true) < _st_variant(false));
    EXPECT_NE(_st_variant(1.0), _st_variant(u"1"));
    EXPECT_LE(_st_variant(2.0), _st_variant(2.0));
    EXPECT_EQ(_st_variant(), _st_variant());
    EXPECT_EQ(_st_variant(Spreadsheet::ErrorDiv0), _st_variant::Error(7));
    EXPECT_EQ(_st_variant(_st_ref(0, 1, 1)), _st_variant(_st_address(0, {1, 1})));
    EXPECT_FALSE(_st_variant(_st_ref(0, 1, 1)) < _st_variant(_st_ref(0, 2, 2)));
}

TEST(Variant, EquivalenceDecidesWhetherACellChanged)
{
    const _st_variant empty;
    EXPECT_TRUE(empty.IsEquivalent(0.0));
    EXPECT_TRUE(empty.IsEquivalent(u""));
    EXPECT_TRUE(_st_variant(u"").IsEquivalent(empty));
    EXPECT_FALSE(empty.IsEquivalent(false));
    EXPECT_TRUE(_st_variant(0.0).IsEquivalent(false));
    EXPECT_TRUE(_st_variant(false).IsEquivalent(0.0));
    EXPECT_FALSE(_st_variant(1.0).IsEquivalent(true));
    EXPECT_FALSE(_st_variant(0.0).IsEquivalent(u""));
    EXPECT_FALSE(Date(0).IsBlank());
}

TEST(Variant, Conversions)
{
    struct Case {
        _st_variant value;
        double number;
        bool truth;
    };
    const Case cases[] = {
        {_st_variant(u"12.5"), 12.5, false},
        {_st_variant(u"  -3e2xyz"), -300, false},
        {_st_variant(u"+.5"), 0.5, false},
        {_st_variant(u"abc"), 0, false},
        {_st_variant(u"TRUE"), 0, true},
        {_st_variant(u"tRuE"), 0, true},
        {Date(45000.25), 45000.25, false},
        {_st_variant(true), 1, true},
        {_st_variant(false), 0, false},
        {_st_variant(-2.0), -2, true},
        {_st_variant(), 0, false},
        {_st_variant(Spreadsheet::ErrorValue), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.ToDouble(), c.number) << AsciiOf(c.value.ToString());
        EXPECT_EQ(c.value.ToBool(), c.truth) << AsciiOf(c.value.ToString());
    }
}

TEST(Variant, Text)
{
    const std::pair<_st_variant, const char*> cases[] = {
        {_st_variant(1.5), "1.5"},
        {_st_variant(2.0), "2"},
        {_st_variant(0.1), "0.1"},
        // A zero has no sign as text, made negative or a negative rounded
        // away at twelve decimals.
        {_st_variant(-0.0), "0"},
        {_st_variant(-1e-13), "0"},
        {_st_variant(-1e-12), "-0.000000000001"},
        {Date(45000), "45000"},
        {_st_variant(true), "TRUE"},
        {_st_variant(false), "FALSE"},
        {_st_variant(u"a\"b"), "a\"b"},
        {_st_variant(_st_ref(0, 2, 1)), "$B$3"},
        {_st_variant(), ""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(AsciiOf(value.ToString()), text);
    std::u16string r1c1;
    _st_variant(_st_ref(0, 2, 1)).AppendTo(r1c1, true);
    EXPECT_EQ(r1c1, u"R3C2");
    // Very large numbers are written whole.
    EXPECT_EQ(_st_variant(1e300).ToString().size(), 301u);
}

TEST(Variant, AppendTextGrowsInPlaceAndKeepsCopiesApart)
{
    _st_variant text(u"");
    _st_variant alias;
    alias.SetIndirect(text);
    for (int i = 0; i < 100; ++i)
        alias.AppendText(u"ab");
    EXPECT_EQ(text.GetString().size(), 200u);
    EXPECT_EQ(text.GetString().substr(196), u"abab");
    // Copies share the characters until one changes: appending to one
    // leaves the other alone.
    _st_variant copy = text;
    EXPECT_EQ(copy.GetString().data(), text.GetString().data());
    text.AppendText(u"!");
    copy.AppendText(u"?");
    EXPECT_EQ(text.GetString().substr(199), u"b!");
    EXPECT_EQ(copy.GetString().substr(199), u"b?");
    EXPECT_EQ(text.GetString().data()[text.GetString().size()], u'\0');
    // The text's own characters survive the block moving as it grows.
    _st_variant doubled(u"abc");
    for (int i = 0; i < 8; ++i)
        doubled.AppendText(doubled.GetString());
    EXPECT_EQ(doubled.GetString().size(), 3u << 8);
    EXPECT_EQ(doubled.GetString().substr(763), u"bcabc");
    // A shared text appended to itself, and outliving the value it came from.
    auto original = std::make_unique<_st_variant>(u"xyz");
    _st_variant held = *original;
    _st_variant grown = held;
    grown.AppendText(grown.GetString());
    original.reset();
    EXPECT_EQ(held.GetString(), u"xyz");
    EXPECT_EQ(grown.GetString(), u"xyzxyz");
    held = grown;
    grown = u"other";
    EXPECT_EQ(held.GetString(), u"xyzxyz");
    // A text decoded from UTF-8 into its own block is shared and let go
    // like any other.
    auto decoded = std::make_unique<_st_variant>(_st_variant::FromUtf8("d\xC3\xA9" "code"));
    _st_variant kept = *decoded;
    kept.AppendText(u"!");
    _st_variant second = *decoded;
    decoded.reset();
    EXPECT_EQ(kept.GetString(), u"d\u00e9" "code!");
    EXPECT_EQ(second.GetString(), u"d\u00e9" "code");
    // Nothing appended to the shared empty text leaves it empty.
    _st_variant empty(u"");
    empty.AppendText(u"");
    EXPECT_EQ(_st_variant(u"").GetString(), u"");
    _st_variant number(1.0);
    EXPECT_THROW(number.AppendText(u"x"), CAssertException);
}

// Whether another value holds a text too: copies do until one of them
// changes or goes, the empty text is always shared, and a value that
// holds no string shares nothing.
TEST(Variant, TextSharedWhileCopiesHoldIt)
{
    _st_variant own(u"own");
    EXPECT_FALSE(own.IsTextShared());
    auto copy = std::make_unique<_st_variant>(own);
    _st_variant alias;
    alias.SetIndirect(*copy);
    EXPECT_TRUE(own.IsTextShared());
    EXPECT_TRUE(alias.IsTextShared());
    copy->AppendText(u"!");
    EXPECT_FALSE(own.IsTextShared());
    EXPECT_FALSE(alias.IsTextShared());
    _st_variant again = own;
    EXPECT_TRUE(own.IsTextShared());
    copy.reset();
    again = 2.0;
    EXPECT_FALSE(own.IsTextShared());
    EXPECT_TRUE(_st_variant(u"").IsTextShared());
    EXPECT_FALSE(_st_variant(1.0).IsTextShared());
    EXPECT_FALSE(_st_variant().IsTextShared());
}

TEST(Variant, HostBytesStayWithTheValueObject)
{
    _st_variant held(u"first");
    held.HostByte() = 0x5A;
    held.HostWord(0) = 1;
    held.HostWord(2) = 0xFFFF;
    const _st_variant other(u"second");
    const _st_variant number(2.5);
    // Every way a value changes leaves the holder's bytes alone.
    held = other;
    held = number;
    held = _st_variant(u"moved");
    held = u"text";
    held = _st_ref(0, 1, 1);
    held.SetError(7);
    held.SetArray(1, 1);
    held.Clear();
    EXPECT_EQ(held.HostByte(), 0x5A);
    EXPECT_EQ(held.HostWord(0), 1u);
    EXPECT_EQ(held.HostWord(1), 0u);
    EXPECT_EQ(held.HostWord(2), 0xFFFFu);
    // ...and a copy or a moved-to value object starts them afresh.
    const _st_variant copy = held;
    const _st_variant moved = std::move(held);
    EXPECT_EQ(copy.HostByte(), 0);
    EXPECT_EQ(moved.HostWord(2), 0u);
}

TEST(Variant, Arrays)
{
    _st_variant row;
    _st_variant::Array& a = row.SetArray(1, 3);
    a.At(0, 0) = 1.0;
    a.At(0, 1) = u"a\"b";
    a.At(0, 2) = true;
    EXPECT_EQ(row.ToString(), u"{1,\"a\"\"b\",TRUE}");
    EXPECT_THROW(a.At(1, 0), CAssertException);
    EXPECT_THROW(a.At(0, -1), CAssertException);

    _st_variant column;
    _st_variant::Array& c = column.SetArray(2, 1);
    c.At(0, 0) = 1.0;
    c.At(1, 0) = 2.0;
    EXPECT_EQ(column.ToString(), u"{1;2}");
    EXPECT_NE(row, column);

    // A copy is independent of its source.
    _st_variant copy = row;
    EXPECT_EQ(copy, row);
    copy.GetArray()->At(0, 0) = 5.0;
    EXPECT_EQ(row.GetArray()->At(0, 0), _st_variant(1.0));
    EXPECT_NE(copy, row);

    // Taking one of its own elements frees the array only after the copy.
    row = row.GetArray()->At(0, 1);
    EXPECT_EQ(row.GetString(), u"a\"b");
    _st_variant empty;
    empty.SetArray(0, 0);
    EXPECT_EQ(empty.ToString(), u"{}");
}

// An array holding a tail (the rows past its stored ones, all one element)
// is handed out in full by GetArray; one whose rows cannot be held becomes
// #NUM! instead of stopping the program.
TEST(Variant, ArrayTailsAreStoredWhenAskedFor)
{
    const struct {
        uint32_t storedRows, columns;
        int32_t lastRow, lastColumn;
        std::u16string expected;
    } cases[] = {
        {2, 1, 4, 0, u"{1;2;7;7;7}"},
        {1, 2, 2, 1, u"{1,2;7,7;7,7}"},
        {0, 1, 1, 0, u"{7;7}"},
        // More elements than a vector holds: no room, whatever the memory.
        {0, 1, INT32_MAX - 1, (1 << 29) - 1, u"{#NUM!}"},
    };
    for (const auto& test : cases) {
        _st_variant value;
        _st_variant::Array& array = value.SetArray(test.storedRows, test.columns);
        for (size_t k = 0; k < array.elements.size(); ++k)
            array.elements[k] = double(k + 1);
        array.hasTail = true;
        array.storedRows = test.storedRows;
        array.tail = 7.0;
        array.lastRow = test.lastRow;
        array.lastColumn = test.lastColumn;
        const _st_variant copy = value;
        EXPECT_EQ(copy.GetShortArray()->StoredRows(), test.storedRows);
        EXPECT_EQ(value.ToString(), test.expected) << test.lastRow;
        EXPECT_EQ(copy.ToString(), test.expected) << test.lastRow;
        EXPECT_FALSE(value.GetShortArray()->hasTail);
    }
}

TEST(Variant, AliasReadsAndWritesThrough)
{
    _st_variant target(1.0);
    _st_variant alias;
    alias.SetIndirect(target);
    _st_variant second;
    second.SetIndirect(alias);  // stands for the target, not for the alias

    alias = 5.0;
    EXPECT_EQ(target, _st_variant(5.0));
    second = u"text";
    EXPECT_EQ(target.GetString(), u"text");
    EXPECT_EQ(alias.Type(), VariantType::String);
    EXPECT_TRUE(alias.IsAlias());

    // Copies of an alias are copies of the value.
    _st_variant copy = alias;
    EXPECT_FALSE(copy.IsAlias());
    EXPECT_EQ(copy, target);
    alias = _st_variant(7.0);
    EXPECT_EQ(target.ToDouble(), 7);
    alias = std::move(copy);
    EXPECT_EQ(target.GetString(), u"text");

    alias.Clear();
    EXPECT_FALSE(alias.IsAlias());
    EXPECT_TRUE(alias.IsEmpty());
    EXPECT_EQ(target.GetString(), u"text");

    _st_variant self;
    EXPECT_THROW(self.SetIndirect(self), CAssertException);
    second.SetIndirect(target);
    EXPECT_THROW(target.SetIndirect(second), CAssertException);
}

TEST(Variant, ReassignmentKeepsOwnershipStraight)
{
    _st_variant v(u"long enough to be on the heap");
    v = v.GetString().substr(5);  // from its own buffer
    EXPECT_EQ(v.GetString(), u"enough to be on the heap");
    v = _st_ref(0, 1, 1);
    _st_ref* record = v.GetRef();
    v = _st_ref(0, 2, 2);
    EXPECT_EQ(v.GetRef(), record);  // copied in place
    EXPECT_EQ(*v.GetRef(), _st_ref(0, 2, 2));
    v = Spreadsheet::ErrorRef;
    EXPECT_EQ(v.GetRef(), nullptr);
    EXPECT_EQ(v.GetError(), 23u);
    v = _st_variant(u"");
    EXPECT_EQ(v.GetString().data()[0], u'\0');
    EXPECT_TRUE(v.IsBlank());
    _st_variant moved = std::move(v);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_TRUE(moved.IsString());
}

namespace {

class Counted : public Spreadsheet::Object {
public:
    explicit Counted(int& destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

} // namespace

TEST(Variant, ObjectsHoldOneReference)
{
    int destroyed = 0;
    auto* object = new Counted(destroyed);  // count 1, ours
    {
        _st_variant v;
        v.SetObject(object, true);
        EXPECT_EQ(object->RefCount(), 2u);
        _st_variant copy = v;
        EXPECT_EQ(object->RefCount(), 3u);
        EXPECT_NE(copy, v);  // objects are never equal
        EXPECT_EQ(copy.GetObject(), object);
        EXPECT_EQ(copy.ToString(), u"");
    }
    EXPECT_EQ(object->RefCount(), 1u);
    _st_variant owner;
    owner.SetObject(object, false);  // hands our reference over
    owner = 1.0;
    EXPECT_EQ(destroyed, 1);
}

namespace {

// An object whose destruction runs code that looks at the value that held
// it and then stores into it, as a class's terminate handler may.
class Watcher : public Spreadsheet::Object {
public:
    Watcher(_st_variant& watched, VariantType& seen) : m_watched(watched), m_seen(seen) {}
    ~Watcher() override
    {
        m_seen = m_watched.Type();
        m_watched = u"stored by the release";
    }

private:
    _st_variant& m_watched;
    VariantType& m_seen;
};

} // namespace

// Every way a value lets go of what it held puts its new value in place
// first: the release finds the value whole and already new (never the
// payload being freed), and what the release stores stays. The old value is
// the object itself or an array holding it.
TEST(Variant, AReleaseSeesTheNewValueAndItsStoreStays)
{
    _st_variant other(u"other text");
    _st_variant number(7.0);
    const struct {
        const char* route;
        void (*replace)(_st_variant& v, _st_variant& other, _st_variant& number);
        VariantType seen;
    } routes[] = {
        {"Clear", [](_st_variant& v, _st_variant&, _st_variant&) { v.Clear(); }, VariantType::Empty},
        {"number", [](_st_variant& v, _st_variant&, _st_variant&) { v = 2.0; }, VariantType::Number},
        {"Boolean", [](_st_variant& v, _st_variant&, _st_variant&) { v = true; }, VariantType::Boolean},
        {"error code", [](_st_variant& v, _st_variant&, _st_variant&) { v = Spreadsheet::ErrorNA; },
         VariantType::Error},
        {"text", [](_st_variant& v, _st_variant&, _st_variant&) { v = u"new"; }, VariantType::String},
        {"reference", [](_st_variant& v, _st_variant&, _st_variant&) { v = _st_ref(0, 1, 1); },
         VariantType::Reference},
        {"copy", [](_st_variant& v, _st_variant& other, _st_variant&) { v = other; }, VariantType::String},
        {"object copy",
         [](_st_variant& v, _st_variant& other, _st_variant&) {
             other.SetObject(new Spreadsheet::Object, false);
             v = other;
         },
         VariantType::Object},
        {"move", [](_st_variant& v, _st_variant& other, _st_variant&) { v = std::move(other); },
         VariantType::String},
        {"SetError", [](_st_variant& v, _st_variant&, _st_variant&) { v.SetError(7); }, VariantType::Error},
        {"SetObject", [](_st_variant& v, _st_variant&, _st_variant&) { v.SetObject(nullptr, false); },
         VariantType::Object},
        {"SetArray", [](_st_variant& v, _st_variant&, _st_variant&) { v.SetArray(1, 1); }, VariantType::Array},
        // The link reads and writes through to the number.
        {"SetIndirect", [](_st_variant& v, _st_variant&, _st_variant& number) { v.SetIndirect(number); },
         VariantType::Number},
    };
    for (const auto& route : routes) {
        for (const bool inArray : {false, true}) {
            other = u"other text";
            number = 7.0;
            _st_variant v;
            VariantType seen = VariantType::Alias;
            auto* watcher = new Watcher(v, seen);
            if (inArray)
                v.SetArray(2, 1).At(1, 0).SetObject(watcher, false);
            else
                v.SetObject(watcher, false);
            route.replace(v, other, number);
            EXPECT_EQ(seen, route.seen) << route.route << (inArray ? " over an array" : "");
            EXPECT_EQ(v.GetString(), u"stored by the release") << route.route << (inArray ? " over an array" : "");
        }
    }
}
