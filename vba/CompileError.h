#pragma once
// Compile errors of the VBA compiler: the numbered texts, the exception that
// carries a number, and the place (module and source line) where it arose.

#include <cstdint>
#include <string>

namespace VbCompiler {

namespace Errors {
enum Number : std::int32_t {
    UnsupportedStatement = 0,
    ExpectedIdentifier = 1,
    ExpectedIdentifierOrRange = 2,
    ExpectedEndOfFile = 3,
    ExpectedStatementEnd = 4,
    ExpectedComma = 5,
    InvalidOptionBase = 6,
    InvalidOption = 7,
    ExpectedResumeOrGoTo = 8,
    UnsupportedOnError = 9,
    ExpectedEndFunction = 10,
    ExpectedEndSub = 11,
    ExpectedEndProperty = 12,
    ExpectedFunctionOrSub = 13,
    ExpectedOpenParen = 14,
    ExpectedCloseParen = 15,
    ExpectedCloseParenOrComma = 16,
    ExpectedIfOrElseIf = 17,
    ExpectedThen = 18,
    ExpectedElse = 19,
    ExpectedEndIf = 20,
    ExpectedSelect = 21,
    ExpectedCase = 22,
    ExpectedEndSelect = 23,
    ExpectedEndSelectOrCase = 24,
    ExpectedWhile = 25,
    ExpectedWend = 26,
    ExpectedFor = 27,
    ExpectedTo = 28,
    ExpectedNext = 29,
    ExpectedIn = 30,
    ExpectedDo = 31,
    ExpectedLoop = 32,
    ExpectedGoTo = 33,
    ExpectedAssignment = 34,
    ExpectedTypeName = 35,
    ExpectedNumber = 36,
    ExpectedString = 37,
    ExpectedSign = 38,
    ExpectedLib = 39,
    ExpectedEndType = 40,
    ExpectedObject = 41,
    ExpectedWith = 42,
    ExpectedEndWith = 43,
    EmptyObject = 44,
    ExpectedFunctionCall = 45,
    UnsupportedDimension = 46,
    TypeNotSpecified = 47,
    ExpectedExitKind = 48,
    InvalidOpenPath = 49,
    ExpectedOpenFor = 50,
    ExpectedOpenReadWrite = 51,
    ExpectedOpenAs = 52,
    ExpectedOpenLenEquals = 53,
    ExpectedClose = 54,
    ExpectedInput = 55,
    ExpectedLine = 56,
    ExpectedPrint = 57,
    ExpectedWrite = 58,
    ExpectedListComma = 59,
    ExpectedNot = 60,
    ExpectedCondition = 61,
    ExpectedHashEndIf = 62,
    ExpectedEqualsSign = 63,
    ExpectedExpression = 64,
    TypeHoldsItself = 65,
};
} // namespace Errors

// A compile error. The message is left empty where it is thrown; the number
// picks the text. The module name and the 1-based source line of the token
// at which the error was found say where it arose.
class CException {
public:
    CException() = default;
    explicit CException(std::int32_t number_) : number(number_) {}
    virtual ~CException() = default;

    std::u16string message;
    std::int32_t number = 0;
    std::u16string module;
    std::uint32_t line = 0;
};

// The text of a compile error; "Unknown error" for a number outside the table.
const std::u16string& ErrorText(std::int32_t number);
// The number of compile-error texts.
std::int32_t ErrorCount();

// Throws CException with the number when the condition is false.
inline void Raise(bool condition, std::int32_t number)
{
    if (!condition)
        throw CException(number);
}

} // namespace VbCompiler
