/*
 * Feeds documents to the streaming XML reader and checks what its handlers receive and which
 * exception ends a bad document. Handlers get attributes, text and child names through callbacks,
 * and a child's content is read when its callback calls ReadElement; otherwise the reader skips
 * it. Most tests turn the outcome into a string so that tables can compare it. The same documents
 * are served in chunks of different sizes, from files and from memory, because results and
 * reported locations must not depend on how the bytes arrive.
 */
#include "XmlTestSupport.h"

#include "storage/xml/lib/ElementBase.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace reader_test {

using namespace XmlLib::Stream::Exceptions;
using xml_test::ReadTrace;
using namespace std::string_view_literals;

// "ok:<trace>" or the kind of reader exception, for tables of documents.
std::string Outcome(const std::string& document, size_t chunk = 4096, XmlLib::Stream::Read::Limits limits = {})
{
    // A kind of exception not listed here escapes and fails the calling test. For a missing
    // character the expected one is appended, so the tables can tell what the reader was looking
    // for.
    try {
        return "ok:" + ReadTrace(document, chunk, limits);
    } catch (const CAtributeExpected&) {
        return "AtributeExpected";
    } catch (const CCharacterExpected& e) {
        return std::string("CharacterExpected:") + e.Expected();
    } catch (const CInvalidCharacter&) {
        return "InvalidCharacter";
    } catch (const CXmlTagMissed&) {
        return "XmlTagMissed";
    } catch (const CLimitExceeded&) {
        return "LimitExceeded";
    }
}

struct DocumentCase {
    // A view carries its own length, which lets one case hold a NUL byte in the middle; that
    // literal needs its sv suffix for the same reason.
    std::string_view document;
    const char* outcome;
};

// The reader is stricter than XML in some places and looser in others. An XML declaration or an
// enclosing xml element must come first, a blank before "=" is refused, and so are comments. Names
// in end tags are not compared, so "</b>" closes a, yet the enclosing xml element must be closed
// by its own name in either case. Text after a child element is an invalid character, while blanks
// there are skipped.
constexpr DocumentCase kStructureCases[] = {
    {"<?xml version=\"1.0\"?><Book />", "ok:<Book>"},
    {"\xEF\xBB\xBF<?xml version=\"1.0\"?><Book />", "ok:<Book>"},
    {"<XML><Book /></xml>", "ok:<Book>"},
    {"<xml><Book/></XML>", "ok:<Book>"},
    {"<Book />", "XmlTagMissed"},
    {"\xEF\xBB<?xml ?>", "CharacterExpected:\xBF"},
    {" <?xml ?>", "CharacterExpected:<"},
    {"<?xml version=\"1.0\"?><Book a = \"1\" />", "CharacterExpected:="},
    {"<?xml version=\"1.0\"?><Book a =\"1\" />", "CharacterExpected:="},
    {"<?xml ?><Book><!-- note --></Book>", "AtributeExpected"},
    {"<?xml ?><Book>x<a />y</Book>", "InvalidCharacter"},
    {"<?xml ?><Book a=\"1\"b=\"2\"></Book>", "ok:<Book a=1 b=2>"},
    {"<?xml ?><Book x></Book>", "CharacterExpected:="},
    {"<?xml ?><Book><a></b></Other>", "ok:<Book<a>>"},
    // An unquoted value runs to the next ">", spaces and quotes included.
    {"<?xml ?><Book a=x y='z'></Book>", "ok:<Book a=x y='z'>"},
    {"<?xml ?><Book a='q' ></Book>", "ok:<Book a='q' >"},
    {"<?xml ?><Book a=\"x>y\" />", "CharacterExpected:\""},
    // Leading whitespace of a text is dropped, trailing whitespace stays.
    {"<?xml ?><Book>\n  some text  <a/> </Book>", "ok:<Book{some text  }<a>>"},
    {"<?xml ?><Book><a k=\"v\"/><b>t</b></Book><Book/>", "ok:<Book<a k=v><b{t}>><Book>"},
    {"<?xml ?><Book/ >", "CharacterExpected:>"},
    {"<?xml ?><Book <a/></Book>", "AtributeExpected"},
    {"<?xml ?><Book/><", "AtributeExpected"},
    {"<?xml ?><Book/>\0<Book/>"sv, "CharacterExpected:<"},
    {"<?xml ?> <Book/> </x>", "ok:<Book>"},
    {"<xml><Book/></xmm>", "CharacterExpected:l"},
    {"<?xml ?><Book>&lt;&amp;lt;&#65;&foo;</Book>", "ok:<Book{<&lt;&#65;&foo;}>"},
};

TEST(XmlStreamReader, StructureTable)
{
    for (const DocumentCase& c : kStructureCases) {
        const std::string document(c.document);
        // A chunk of 1 puts a read boundary between all bytes, and 3 puts it inside names,
        // entities and the byte order mark. The outcome must be the same as in one piece.
        for (size_t chunk : {size_t{1}, size_t{3}, size_t{4096}})
            EXPECT_EQ(Outcome(document, chunk), c.outcome) << c.document << " chunk " << chunk;
    }
}

TEST(XmlStreamReader, EveryCutOfADocumentEndsInAnExceptionOrReads)
{
    const std::string document =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book serial=\"0A1B\" name=unquoted>"
        "<Sheets><Datasheet id=\"0\" name=\"S&amp;1\"><Cells><c r=\"1\" v=\"2.5\">text</c></Cells>"
        "</Datasheet></Sheets></Book>";
    // The cuts run from the empty text to the whole document, both included, and chunks of 2 add
    // read boundaries at other places.
    for (size_t cut = 0; cut <= document.size(); ++cut) {
        const std::string prefix = document.substr(0, cut);
        // The inner catch absorbs reader exceptions, so anything else that gets out is reported
        // together with the cut that caused it.
        EXPECT_NO_THROW({
            try {
                ReadTrace(prefix, 2);
            } catch (const CReaderException&) {
            }
        }) << cut;
    }
    // This cut falls right after the ">" of the Sheets tag, where content is missing. The next one
    // falls inside a quoted value, where the closing quote is what the reader waits for.
    EXPECT_EQ(Outcome(document.substr(0, document.find("Sheets") + 7)), "InvalidCharacter");
    EXPECT_EQ(Outcome(document.substr(0, document.find("name=\"S") + 7)), "CharacterExpected:\"");
}

TEST(XmlStreamReader, EntitiesAreDecodedOnceLeftToRight)
{
    char buffer[64];
    // The reader knows named entities alone: "&#65;" stays as written, and so do unknown names and
    // "&amp" without its semicolon. Scanning goes on after the decoded character, so "&amp;lt;"
    // gives "&lt;".
    const struct {
        const char* raw;
        const char* decoded;
    } cases[] = {
        {"&quot;&circ;&tilde;&apos;&amp;&lt;&gt;", "\"^~'&<>"},
        {"&amp;lt;", "&lt;"},
        {"&#65;&foo;&amp", "&#65;&foo;&amp"},
        {"a&&lt;b", "a&<b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlLib::DecodeEntities(Utils::CStringRef(c.raw), buffer, sizeof buffer).View(), c.decoded) << c.raw;
    // A text and its closing NUL must fit.
    EXPECT_TRUE(XmlLib::DecodeEntities(Utils::CStringRef("abcd"), buffer, 4).IsEmpty());
    // Four characters and the NUL take 5 bytes. With room for 4 the result is empty, not cut
    // short.
    EXPECT_EQ(XmlLib::DecodeEntities(Utils::CStringRef("abcd"), buffer, 5).View(), "abcd");
}

// Records the lengths and the last bytes of long values.
struct LengthRecorder {
    // The ending is copied into a string, so the recorder can be returned after the parser and its
    // buffers are gone.
    std::string last;
    size_t length = 0;
    void OnAttribute(Utils::CStringRef, Utils::CStringRef value)
    {
        length = static_cast<size_t>(value.Length());
        // The value must have at least three bytes; for a shorter one the subtraction wraps around
        // and substr throws.
        last = std::string(value.View().substr(value.View().size() - 3));
    }
    void OnText(Utils::CStringRef text)
    {
        length = static_cast<size_t>(text.Length());
        last = std::string(text.View().substr(text.View().size() - 3));
    }
    void OnChild(Utils::CStringRef) {}
};

// Reads `<Book>` holding the given attribute value or text and returns its
// decoded length and last bytes.
LengthRecorder ReadLongValue(const std::string& raw, bool asAttribute)
{
    const std::string document = asAttribute ? "<?xml ?><Book v=\"" + raw + "\"/>" : "<?xml ?><Book>" + raw + "</Book>";
    xml_test::MemoryStream stream(document);
    XmlLib::Stream::CWrapper source(&stream);
    xml_test::Parser parser(source);
    LengthRecorder recorder;
    // ReadDocument hands over just the name of the top element, so this small handler is needed to
    // start reading Book with the recorder.
    struct Top {
        xml_test::Parser& parser;
        LengthRecorder& recorder;
        void OnChild(Utils::CStringRef) { parser.ReadElement(recorder); }
    } top{parser, recorder};
    XmlLib::Stream::Read::ReadDocument(parser, top);
    return recorder;
}

TEST(XmlStreamReader, LongTextsAndValuesAreDecodedWhole)
{
    // Each raw text ends in "&lt;", which decodes to one byte.
    for (const size_t rawLength : {size_t{0x3FFF}, size_t{0x4000}, size_t{9999}, size_t{10000}, size_t{100000}}) {
        // The raw length includes the four characters of "&lt;". At 10000 there are 9996 letters
        // and one decoded character, 9997 in all, which is the raw length less 3. An entity at the
        // very end also shows that the tail of a long value is decoded and not lost.
        const std::string raw = std::string(rawLength - 4, 'x') + "&lt;";
        for (const bool asAttribute : {false, true}) {
            const LengthRecorder got = ReadLongValue(raw, asAttribute);
            EXPECT_EQ(got.length, rawLength - 3) << rawLength << (asAttribute ? " attribute" : " text");
            EXPECT_EQ(got.last, "xx<");
        }
    }
}

TEST(XmlStreamReader, ExceptionsTellLineAndColumnInCharacters)
{
    const struct {
        std::string document;
        const char* message;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<Book a = \"1\" />", "line 2, column 8: '=' expected"},
        // Column in characters: the two-byte letter counts once.
        {"<?xml ?>\r\n<Book a\xC3\xA9 = \"1\" />", "line 2, column 9: '=' expected"},
        {"<?xml ?><Book>x<a/>y", "line 1, column 20: invalid character"},
        {"<?xml ?><Book>", "line 1, column 15: invalid character"},
        {"<Book/>", "line 1, column 2: XML declaration expected"},
        {"<?xml ?><Book><!-- -->", "line 1, column 16: name expected"},
        // Counted across compactions of the read buffer.
        {"<?xml ?><Book>" + std::string(5000, '\n') + "<a/>" + std::string(9000, 'x') + "</Book>",
         "line 5001, column 5: invalid character"},
    };
    for (const auto& c : cases) {
        try {
            // Chunks of 5 bytes force many refills, so the location has to be carried along from
            // one to the next.
            ReadTrace(c.document, 5);
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const CReaderException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    std::string many = "<?xml ?><Book>";
    for (int i = 0; i < 3000; ++i)
        many += "<row n=\"" + std::to_string(i) + "\">\n</row>";
    many += "\n <bad x></Book>";
    try {
        ReadTrace(many);
        ADD_FAILURE();
    } catch (const CCharacterExpected& e) {
        EXPECT_EQ(e.Line(), 3002u);
        EXPECT_EQ(e.Column(), 8u);
    }
}

// Gives back a long value in parts as soon as it arrives, as a reader that
// converts the value would, and reads on.
struct GivingBackRecorder {
    XmlLib::Stream::Read::CParser<XmlLib::Stream::Read::CMemory>& parser;
    std::string& trace;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        // Short values are recorded as usual; a long one is handed back in parts of 5000 bytes,
        // the last part being shorter. The value must not be read after that, so the trace gets a
        // fixed mark in its place.
        if (value.Length() > 4096) {
            for (std::string_view rest = value.View(); !rest.empty(); rest.remove_prefix(std::min<size_t>(rest.size(), 5000)))
                parser.GiveBack(rest.substr(0, 5000));
            trace += " " + std::string(name.View()) + "=(given back)";
            return;
        }
        trace += " " + std::string(name.View()) + "=" + std::string(value.View());
    }
    void OnChild(Utils::CStringRef name)
    {
        trace += "<" + std::string(name.View());
        GivingBackRecorder child{parser, trace};
        parser.ReadElement(child);
        trace += ">";
    }
};

// A file's bytes read for the last time give back a long value as it is
// read: the bytes around it stay, and a later fault still names its line
// and column, counted before the value's bytes went.
TEST(XmlStreamReader, AValueGivenBackLeavesTheRestAndLaterLocations)
{
    std::string value;
    // The two-byte letter makes byte and character counts differ, and the line breaks inside the
    // value move the later fault down by 3000 lines.
    for (int i = 0; i < 3000; ++i)
        value += "r\xC3\xA9gion " + std::to_string(i) + "\n";
    const std::string document =
        "<?xml ?>\n<Book a=\"1\" v=\"" + value + "\" w=\"after\"><c n=\"2\"/>\n  <bad x></Book>";
    std::string expected;
    // The ordinary reader supplies the expected message first. The reader that gives bytes back
    // must report the same one, although the line breaks it would need for counting may be gone by
    // then.
    try {
        ReadTrace(document);
        FAIL() << "the document reads";
    } catch (const CCharacterExpected& e) {
        expected = e.what();
    }
    EXPECT_EQ(expected, "line 3003, column 9: '=' expected");

    // The process number keeps test runs going on at the same time from using the same file.
    const std::string path = Platform::TempFolder() + "reader-give-back-" + std::to_string(::getpid()) + ".xml";
    ASSERT_TRUE(Platform::WriteWholeFile(path, reinterpret_cast<const uint8_t*>(document.data()), document.size()));
    Platform::FileBytes bytes;
    ASSERT_TRUE(Platform::ReadWholeFile(path, bytes));
    // The file's name is removed before the reading starts; the comparison below shows that the
    // bytes are still complete.
    std::remove(path.c_str());
    ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), document);

    XmlLib::Stream::Read::CMemory source(bytes);
    XmlLib::Stream::Read::CParser<XmlLib::Stream::Read::CMemory> parser(source);
    std::string trace;
    GivingBackRecorder top{parser, trace};
    try {
        XmlLib::Stream::Read::ReadDocument(parser, top);
        FAIL() << "the document reads";
    } catch (const CCharacterExpected& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    // The attribute after the long value and the child element arrive intact. The last element has
    // no closing mark because the exception leaves ReadElement before the mark is added.
    EXPECT_EQ(trace, "<Book a=1 v=(given back) w=after<c n=2><bad");
    // Pages wholly inside a part went, so some of the value reads as zeros.
    const std::string_view held(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    EXPECT_NE(held.substr(document.find("v=\"") + 3, value.size()).find('\0'), std::string_view::npos);
}

TEST(XmlStreamReader, NestingAndElementSizeAreBounded)
{
    std::string deep = "<?xml ?>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_EQ(Outcome(deep), "LimitExceeded");
    // Removing the first 8 characters takes off the declaration of the deep document, so that its
    // elements can be placed inside one that the handler ignores.
    const std::string skipped = "<?xml ?><Skipped>" + deep.substr(8);
    // Elements nobody reads are skipped under the same bound.
    {
        xml_test::MemoryStream stream(skipped);
        XmlLib::Stream::CWrapper source(&stream);
        xml_test::Parser parser(source);
        struct Ignore {
            void OnChild(Utils::CStringRef) {}
        } ignore;
        EXPECT_THROW(XmlLib::Stream::Read::ReadDocument(parser, ignore), CLimitExceeded);
    }
    // Two hundred levels are within the default bound, so ordinary nesting is not refused.
    std::string fine = "<?xml ?>";
    for (int i = 0; i < 200; ++i)
        fine += "<a>";
    for (int i = 0; i < 200; ++i)
        fine += "</a>";
    EXPECT_EQ(Outcome(fine).substr(0, 8), "ok:<a<a<");

    // The second number bounds the bytes held for one element. A value or a text of 20000 bytes
    // exceeds 16384 and is refused in both forms.
    const XmlLib::Stream::Read::Limits small{256, 16384};
    const std::string bigTag = "<?xml ?><Book v=\"" + std::string(20000, 'v') + "\"/>";
    const std::string bigText = "<?xml ?><Book>" + std::string(20000, 't') + "</Book>";
    EXPECT_EQ(Outcome(bigTag, 4096, small), "LimitExceeded");
    EXPECT_EQ(Outcome(bigText, 4096, small), "LimitExceeded");
    // A large document of small elements stays within the bound.
    std::string wide = "<?xml ?><Book>";
    // The 5000 elements come to about 295000 bytes, far over the bound. They still read, so
    // children do not add up in the element around them.
    for (int i = 0; i < 5000; ++i)
        wide += "<c v=\"" + std::string(50, 'v') + "\"/>";
    wide += "</Book>";
    EXPECT_EQ(Outcome(wide, 4096, small).substr(0, 12), "ok:<Book<c v");
}

TEST(XmlStreamReader, ReadsFromAFileAndNothingFromMissingSources)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string document = "<?xml version=\"1.0\"?><Book a=\"1\"><b/></Book>";
    std::fwrite(document.data(), 1, document.size(), file);
    // Going back to the start is needed for reading what was just written, and C also requires
    // repositioning between a write and a read on the same stream.
    std::rewind(file);
    {
        // The source and its parser live in a block of their own, so both are gone before the file
        // is closed.
        XmlLib::Stream::Read::CFile source(file);
        XmlLib::Stream::Read::CParser<XmlLib::Stream::Read::CFile> parser(source);
        std::string trace;
        struct FileRecorder {
            XmlLib::Stream::Read::CParser<XmlLib::Stream::Read::CFile>& parser;
            std::string& trace;
            void OnAttribute(Utils::CStringRef n, Utils::CStringRef v) { trace += std::string(n.View()) + "=" + std::string(v.View()); }
            void OnChild(Utils::CStringRef name)
            {
                trace += "<" + std::string(name.View());
                FileRecorder child{parser, trace};
                parser.ReadElement(child);
            }
        } top{parser, trace};
        XmlLib::Stream::Read::ReadDocument(parser, top);
        // The recorder puts no blank before an attribute and no mark at the end of an element,
        // hence the run-together trace.
        EXPECT_EQ(trace, "<Booka=1<b");
    }
    std::fclose(file);

    // A missing file behaves like an empty one: the first character asked for is NUL.
    XmlLib::Stream::Read::CFile noFile(nullptr);
    XmlLib::Stream::Read::CParser<XmlLib::Stream::Read::CFile> empty(noFile);
    EXPECT_EQ(empty.Next(), '\0');
    Spreadsheet::Stream unreadable(u"bare");
    XmlLib::Stream::CWrapper noRead(&unreadable);
    xml_test::Parser nothing(noRead);
    struct Top {
        void OnChild(Utils::CStringRef) {}
    } top;
    // A stream that supplies no data fails as an empty document does, on the first character the
    // reader expects.
    EXPECT_THROW(XmlLib::Stream::Read::ReadDocument(nothing, top), CCharacterExpected);
}

// An element reader written as a class, with text of its own.
class CRowReader : public XmlStorage::Load::Impl::CObject<xml_test::Parser> {
public:
    CRowReader(xml_test::Parser& parser, std::string& log) : CObject(parser), m_log(log) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // Names reach the handler as written in the document, so accepting n and N is up to the
        // comparison made here.
        if (name.EqualsNoCase("N"))
            m_log += "n" + std::to_string(value.ToInt());
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("row"))
            return;  // left to the reader, which skips it
        // Each nested row gets a reader of its own, and all of them write to one log, so the log
        // shows the order of the callbacks.
        CRowReader child(m_parser, m_log);
        m_parser.ReadElement(child);
    }
    // Text callbacks are optional for handlers; several recorders above do without one.
    void OnText(Utils::CStringRef text) { m_log += "[" + std::string(text.View()) + "]"; }

private:
    std::string& m_log;
};

TEST(XmlStreamReader, ElementReaderClassesReadAndLeaveChildren)
{
    xml_test::MemoryStream stream(R"(<?xml ?><row n="-1">t<other><row n="9"/></other><ROW N="2"/></row>)");
    XmlLib::Stream::CWrapper source(&stream);
    xml_test::Parser parser(source);
    std::string log;
    CRowReader top(parser, log);
    XmlLib::Stream::Read::ReadDocument(parser, top);
    // The row inside other is missing from the log because its parent was left unread, and reading
    // resumes correctly at the ROW after it.
    EXPECT_EQ(log, "n-1[t]n2");
}

} // namespace reader_test
