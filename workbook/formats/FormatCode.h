#pragma once
// A number-format code parsed into sections. Each section has an optional
// condition ("[>100]"), an optional colour, the literal runs before a "*"
// fill, the fill character and one value format: general, number or date.
// Parsed formats are immutable and shared by every cell that uses the code.

#include "foundation/CstSharedPtr.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"
#include "model/Expressions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace FormatProcessor {

// One literal run of formatted text. A spacing run ("_x") stands for blank
// space as wide as its text.
struct CRun {
    std::u16string text;
    bool spacing = false;
    friend bool operator==(const CRun&, const CRun&) = default;
};
using CRuns = std::vector<CRun>;

class CValueFormat;
class CGeneralFormat;
class CNumberFormat;
class CDateFormat;

namespace Date {
class CItem;
class CItemValue;
class CItemText;
class CItemAmPm;
class CItemTimeInHours;
class CItemTimeInMinutes;
class CItemTimeInSeconds;
} // namespace Date

namespace Visitors {

class CFormat {
public:
    virtual ~CFormat() = default;
    virtual void Visit(const CNumberFormat&) {}
    virtual void Visit(const CGeneralFormat&) {}
    virtual void Visit(const CDateFormat&) {}
    virtual void Visit(const CValueFormat&) {}
    virtual void Visit(CNumberFormat&) {}
    virtual void Visit(CGeneralFormat&) {}
    virtual void Visit(CDateFormat&) {}
    virtual void Visit(CValueFormat&) {}
};

namespace Date {
class CItem {
public:
    virtual ~CItem() = default;
    virtual void Visit(const FormatProcessor::Date::CItemValue&) {}
    virtual void Visit(const FormatProcessor::Date::CItemTimeInHours&) {}
    virtual void Visit(const FormatProcessor::Date::CItemTimeInMinutes&) {}
    virtual void Visit(const FormatProcessor::Date::CItemTimeInSeconds&) {}
    virtual void Visit(const FormatProcessor::Date::CItemText&) {}
    virtual void Visit(const FormatProcessor::Date::CItemAmPm&) {}
    virtual void Visit(const FormatProcessor::Date::CItem&) {}
    virtual void Visit(FormatProcessor::Date::CItemValue&) {}
    virtual void Visit(FormatProcessor::Date::CItemTimeInHours&) {}
    virtual void Visit(FormatProcessor::Date::CItemTimeInMinutes&) {}
    virtual void Visit(FormatProcessor::Date::CItemTimeInSeconds&) {}
    virtual void Visit(FormatProcessor::Date::CItemText&) {}
    virtual void Visit(FormatProcessor::Date::CItemAmPm&) {}
    virtual void Visit(FormatProcessor::Date::CItem&) {}
};
} // namespace Date

} // namespace Visitors

class CValueFormat {
public:
    virtual ~CValueFormat() = default;
    virtual void Accept(Visitors::CFormat& visitor) const = 0;
    virtual void Accept(Visitors::CFormat& visitor) = 0;

    CRuns prefix;  // literals before the first digit placeholder
    CRuns suffix;  // literals after the digits
};

// Each Accept visits the base first, then the object's own kind.
template <class Self>
class CValueFormatKind : public CValueFormat {
public:
    void Accept(Visitors::CFormat& visitor) const override
    {
        visitor.Visit(static_cast<const CValueFormat&>(*this));
        visitor.Visit(static_cast<const Self&>(*this));
    }
    void Accept(Visitors::CFormat& visitor) override
    {
        visitor.Visit(static_cast<CValueFormat&>(*this));
        visitor.Visit(static_cast<Self&>(*this));
    }
};

class CGeneralFormat final : public CValueFormatKind<CGeneralFormat> {
public:
    // Written "@": a section of text, which shows a text value.
    bool text = false;
};

class CNumberFormat final : public CValueFormatKind<CNumberFormat> {
public:
    bool decimalPoint = false;
    bool percent = false;
    // Each "%" multiplies by 100; the signs are literal runs where they stand.
    double percentScale = 1.0;
    bool fraction = false;
    // Each comma right after the last digit placeholder divides by 1000.
    double scale = 1.0;
    std::int32_t decimalZeros = 0;
    std::int32_t decimalQuestions = 0;
    std::int32_t decimalHashes = 0;
    // The decimal places always shown: up to the last '0' placeholder, so
    // that "#.#0" shows two.
    std::int32_t decimalPlacesShown = 0;
    // "0.0 ?/?": how much of the separator before the numerator is the
    // whole number's decimals (".0"), which a whole number shows alone.
    std::int32_t wholeDecimalsLength = 0;
    std::int32_t integerZeros = 0;
    std::int32_t integerQuestions = 0;
    std::int32_t integerHashes = 0;
    std::u16string decimalSeparator = u".";
    char16_t thousandsSeparator = 0;
    // Fractions: a denominator written in the code ("?/8"), 0 when the
    // closest one is sought; a code without a whole part ("?/8") puts the
    // whole number in the numerator; the numerator's '0' and '?'
    // placeholders pad it with zeros and spaces.
    std::int32_t fixedDenominator = 0;
    bool fractionWithoutWhole = false;
    std::int32_t numeratorZeros = 0;
    std::int32_t numeratorQuestions = 0;
    // Scientific form ("0.00E+00"): the exponent's digit placeholders, 0 when
    // the code has no exponent; the letter as written; whether "+" shows.
    std::int32_t exponentDigits = 0;
    char16_t exponentLetter = u'E';
    bool exponentPlus = false;
    // The literal runs between the mantissa and the exponent letter are not
    // kept apart: they stay in the suffix after the exponent.

    // Literal text between integer digit placeholders ("00-00"), in code
    // order, each with the number of integer placeholders to its right; it
    // stands there among the digits.
    struct CInnerLiteral {
        std::u16string text;
        std::int32_t placesRight = 0;
    };
    std::vector<CInnerLiteral> innerLiterals;
};

namespace Date {

class CItem {
public:
    virtual ~CItem() = default;
    virtual void Accept(Visitors::Date::CItem& visitor) const = 0;
    virtual void Accept(Visitors::Date::CItem& visitor) = 0;
};

template <class Self>
class CItemKind : public CItem {
public:
    void Accept(Visitors::Date::CItem& visitor) const override
    {
        visitor.Visit(static_cast<const CItem&>(*this));
        visitor.Visit(static_cast<const Self&>(*this));
    }
    void Accept(Visitors::Date::CItem& visitor) override
    {
        visitor.Visit(static_cast<CItem&>(*this));
        visitor.Visit(static_cast<Self&>(*this));
    }
};

// Kinds of a value item.
enum ValueKind : std::int32_t {
    KindInvalid = -1,
    KindDay = 0,
    KindDay2 = 1,
    KindMonth = 2,
    KindMonth2 = 3,
    KindMonthShort = 4,
    KindMonthLong = 5,
    KindYear = 6,
    KindYear2 = 7,
    KindYear4 = 8,
    KindHour = 9,
    KindHour2 = 10,
    KindMinute2 = 11,
    KindSecond2 = 12,
    KindMinute = 13,
    KindSecond = 14,
    KindDayShort = 15,
    KindDayLong = 16,
    // Fractions of a second after the seconds: "ss.0", "ss.00", "ss.000".
    KindSecondTenths = 17,
    KindSecondHundredths = 18,
    KindSecondThousandths = 19,
    // The month's first letter: "mmmmm".
    KindMonthLetter = 20,
};

class CItemValue final : public CItemKind<CItemValue> {
public:
    CItemValue(bool dateContext, std::int32_t kind) : dateContext(dateContext), kind(kind) {}
    bool dateContext;
    std::int32_t kind;
};

class CItemText final : public CItemKind<CItemText> {
public:
    explicit CItemText(std::u16string text) : text(std::move(text)) {}
    std::u16string text;
};

class CItemAmPm final : public CItemKind<CItemAmPm> {
public:
    CItemAmPm(std::u16string morning, std::u16string afternoon)
        : morning(std::move(morning)), afternoon(std::move(afternoon))
    {
    }
    std::u16string morning;
    std::u16string afternoon;
};

// Elapsed time: "[h]", "[mm]", "[ss]".
class CItemTimeInHours final : public CItemKind<CItemTimeInHours> {
public:
    explicit CItemTimeInHours(bool twoLetters) : twoLetters(twoLetters) {}
    bool twoLetters;
};

class CItemTimeInMinutes final : public CItemKind<CItemTimeInMinutes> {
public:
    explicit CItemTimeInMinutes(bool twoLetters) : twoLetters(twoLetters) {}
    bool twoLetters;
};

class CItemTimeInSeconds final : public CItemKind<CItemTimeInSeconds> {
public:
    explicit CItemTimeInSeconds(bool twoLetters) : twoLetters(twoLetters) {}
    bool twoLetters;
};

} // namespace Date

class CDateFormat final : public CValueFormatKind<CDateFormat> {
public:
    std::vector<CstSharedPtr<Date::CItem>> items;
    bool hours24 = true;
};

// A numeric condition read from "[>100]", so that formatting does not need a
// formula engine; the book may evaluate the condition object instead.
struct CConditionTest {
    enum Op : std::uint8_t { None, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
    Op op = None;
    double operand = 0;
    bool valid = false;  // the operand was a plain number
};

class CSection {
public:
    Spreadsheet::SharedPtr<Spreadsheet::Condition> condition;
    CConditionTest conditionTest;
    Spreadsheet::Color color;
    CstSharedPtr<CValueFormat> format;
    CRuns preFill;
    std::u16string fill;
    // Bracket groups the section did not understand, in order.
    std::vector<std::u16string> unknownGroups;
};

using CParsedFormat = CstSharedPtr<const std::vector<CSection>>;

// Never fails: unknown constructs are dropped or shown as literal text.
CParsedFormat ParseFormat(std::u16string_view code);

// The built-in code of an identifier; empty for identifiers without one.
std::u16string_view BuiltInFormatCode(std::uint16_t id);

// Reads a condition's text ("<=5", ">100") into its numeric test.
CConditionTest ReadConditionTest(std::u16string_view text);

} // namespace FormatProcessor
