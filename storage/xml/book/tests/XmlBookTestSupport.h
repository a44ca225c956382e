#pragma once
// Shared pieces of the XML book tests: an application that records its
// message boxes, with the workbook factory and the XML storage registered;
// books loaded from text; files in a fresh folder; and the book-equality
// helper over what the format carries.

#include "storage/xml/book/Storage.h"

#include "foundation/Stream.h"
#include "model/Application.h"
#include "model/Book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace XmlBookTest {

class CMessageApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override
    {
        messages.push_back(prompt);
        return 0;
    }
    std::vector<std::u16string> messages;
};

// A readable stream over bytes, as the packed workbook is.
class CTextStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    explicit CTextStream(std::string text) : Spreadsheet::Stream(u"memory"), m_text(std::move(text)) {}
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    std::size_t Read(std::size_t size, void* buffer) override;

private:
    std::string m_text;
    std::size_t m_position = 0;
};

// The differences between two books in what the XML format carries, one
// line each; empty when they are equal.
std::vector<std::string> BookDifferences(const Spreadsheet::Book& a, const Spreadsheet::Book& b);

class CXmlBookFixture : public ::testing::Test {
protected:
    CXmlBookFixture();
    ~CXmlBookFixture() override;

    Spreadsheet::SharedPtr<Spreadsheet::Book> NewBook();
    // A new book loaded through the book's stream load with the format ".xml".
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadText(const std::string& xml);
    // A path in the test's own folder, and the file's bytes there.
    std::u16string PathOf(const std::string& name) const;
    void WriteText(const std::u16string& path, const std::string& text) const;
    std::string ReadText(const std::u16string& path) const;
    // Loads copies of the text with a few random bytes changed, dropped or
    // repeated: each must load or fail cleanly.
    void LoadMutatedCopies(const std::string& text, unsigned seed, int rounds);

    // The bytes a book or a data file of it is written as.
    static std::string SavedText(Spreadsheet::Book& book, bool dataFile = false);
    // From the first start tag of the element (not of a longer name) to its
    // end; "<none>" without one.
    static std::string ElementText(const std::string& text, const std::string& name);
    // The demo book with children spliced into Sheet1's element.
    static std::string DemoWithSheet1(const std::string& children);

    CMessageApplication* app;
    std::string folder;
};

// Every attribute of the input (as name="value") that the saved text does
// not hold: a round trip that drops or changes one shows here even when the
// second save equals the first.
std::vector<std::string> AttributesMissingFrom(const std::string& input, const std::string& saved);

// The hand-written book: two visible sheets and one defined name.
extern const char* const DemoBook;

} // namespace XmlBookTest
