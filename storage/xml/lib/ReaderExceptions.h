#pragma once
// The exceptions of the streaming XML reader. Each carries where the reader
// stood (line and column from 1, columns counted in characters) and a short
// description; what() gives "line 2, column 8: '=' expected".

#include <cstdint>
#include <exception>
#include <string>

namespace XmlLib::Stream::Exceptions {

class CReaderException : public std::exception {
public:
    CReaderException(uint32_t line, uint32_t column, std::string description);
    uint32_t Line() const noexcept { return m_line; }
    uint32_t Column() const noexcept { return m_column; }
    const std::string& Description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    uint32_t m_line;
    uint32_t m_column;
    std::string m_description;
    std::string m_text;
};

// An attribute name (or a child element's name) is empty.
class CAtributeExpected : public CReaderException {
public:
    CAtributeExpected(uint32_t line, uint32_t column);
};

// A given byte was expected and another one (or the end of input) came.
class CCharacterExpected : public CReaderException {
public:
    CCharacterExpected(char expected, uint32_t line, uint32_t column);
    char Expected() const noexcept { return m_expected; }

private:
    char m_expected;
};

// An unexpected byte in the element structure: text after a child, anything
// but "/" or ">" after the attributes, the end of input inside content.
class CInvalidCharacter : public CReaderException {
public:
    CInvalidCharacter(uint32_t line, uint32_t column);
};

// The document begins with neither the XML declaration nor the xml wrapper.
class CXmlTagMissed : public CReaderException {
public:
    CXmlTagMissed(uint32_t line, uint32_t column);
};

// Elements nested too deep, or one element's start tag and text too large
// to hold: the bounds that keep hostile input from exhausting the stack or
// the memory.
class CLimitExceeded : public CReaderException {
public:
    CLimitExceeded(std::string description, uint32_t line, uint32_t column);
};

} // namespace XmlLib::Stream::Exceptions
