/*
 * Composes the reader's error messages: each derived class supplies only its description, and the
 * base constructor joins it with the location once, so that what() just returns stored text.
 */
#include "storage/xml/lib/ReaderExceptions.h"

namespace XmlLib::Stream::Exceptions {

CReaderException::CReaderException(uint32_t line, uint32_t column, std::string description)
    : m_line(line), m_column(column), m_description(std::move(description))
{
    // Uses the member because the parameter has been moved from by now.
    m_text = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + m_description;
}

CAtributeExpected::CAtributeExpected(uint32_t line, uint32_t column)
    : CReaderException(line, column, "name expected")
{
}

static std::string DescribeExpectedByte(char expected)
{
    // Unsigned, since a char of 0x80 or above may be negative and would then give a negative index
    // into the digits.
    const auto byte = static_cast<unsigned char>(expected);
    if (byte >= 0x20 && byte < 0x7F)
        return std::string("'") + expected + "' expected";
    static const char digits[] = "0123456789ABCDEF";
    // For '\xBB' both nibbles are 11, giving "byte 0xBB expected".
    return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 15] + " expected";
}

CCharacterExpected::CCharacterExpected(char expected, uint32_t line, uint32_t column)
    : CReaderException(line, column, DescribeExpectedByte(expected)), m_expected(expected)
{
}

CInvalidCharacter::CInvalidCharacter(uint32_t line, uint32_t column)
    : CReaderException(line, column, "invalid character")
{
}

CXmlTagMissed::CXmlTagMissed(uint32_t line, uint32_t column)
    : CReaderException(line, column, "XML declaration expected")
{
}

CLimitExceeded::CLimitExceeded(std::string description, uint32_t line, uint32_t column)
    : CReaderException(line, column, std::move(description))
{
}

} // namespace XmlLib::Stream::Exceptions
