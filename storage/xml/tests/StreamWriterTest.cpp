#include "XmlTestSupport.h"

#include "storage/xml/lib/ElementBase.h"
#include "storage/xml/lib/StreamWriter.h"

#include "foundation/ErrorCode.h"
#include "model/Book.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace writer_test {

using Writer = XmlLib::Stream::Write::CParser<XmlLib::Stream::Write::CFile>;

// What the writer puts into a real C file (in memory).
template <class Body>
std::string WrittenBy(Body&& body)
{
    char* data = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);
    {
        XmlLib::Stream::Write::CFile sink(file);
        Writer writer(sink);
        body(writer);
        writer.Finish();
    }
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
}

TEST(XmlStreamWriter, DeclarationElementsAndEscapes)
{
    EXPECT_EQ(WrittenBy([](Writer& w) {
                  w.WriteDeclaration();
                  w.WriteElement("Book", [] {});
              }),
              "<?xml  version=\"1.0\" encoding=\"UTF-8\"?><Book />");
    EXPECT_EQ(WrittenBy([](Writer& w) { w.WriteWide(u"\"&<>~^'"); }), "&quot;&amp;&lt;&gt;&tilde;^'");
    EXPECT_EQ(WrittenBy([](Writer& w) {
                  w.WriteElement("e", [&] {
                      w.WriteAttribute("a", u"");
                      w.WriteAttribute("", u"lost");
                      w.WriteAttribute(nullptr, 5);
                      w.WriteAttribute("i", -5);
                      w.WriteAttribute("u", uint16_t{65535});
                      w.WriteAttribute("c", uint8_t{255});
                      w.WriteAttribute("b", true);
                      w.WriteAttribute("d", 1e-13);
                      w.WriteAttribute("n", "x<y");
                      w.WriteAttribute("h", std::vector<uint8_t>{0x0F, 0xA0, 0x00});
                  });
              }),
              "<e a=\"\" i=\"-5\" u=\"65535\" c=\"255\" b=\"1\" d=\"1e-13\" n=\"x&lt;y\" h=\"0FA000\" />");
    // An end tag only when a child or a text was produced; an empty value
    // produces nothing.
    EXPECT_EQ(WrittenBy([](Writer& w) {
                  w.WriteElement("a", [] {}, [&] {
                      w.WriteElement("b", [] {}, [&] { w.WriteValue(_st_variant(2.5)); });
                      w.WriteElement("c", [] {}, [&] { w.WriteValue(_st_variant()); });
                      w.WriteElement("d", [] {}, [&] { w.WriteWide(u""); });
                  });
              }),
              "<a><b>2.5</b><c /><d /></a>");
}

TEST(XmlStreamWriter, LongWideTextsAreWrittenWhole)
{
    for (const size_t units : {size_t{4095}, size_t{4096}, size_t{5000}}) {
        const std::u16string text(units, u'\u20ac');
        std::string expected;
        for (size_t i = 0; i < units; ++i)
            expected += "\xE2\x82\xAC";
        EXPECT_EQ(WrittenBy([&](Writer& w) { w.WriteWide(text); }), expected) << units;
    }
    // A surrogate pair across the conversion piece boundary stays one character.
    const std::u16string pair = std::u16string(4094, u'a') + u"\U0001F600" + u"z";
    EXPECT_EQ(WrittenBy([&](Writer& w) { w.WriteWide(pair); }), std::string(4094, 'a') + "\xF0\x9F\x98\x80z");
}

// Records the sizes of the portions the writer hands over.
struct PortionSink {
    std::vector<size_t> portions;
    void Write(const char*, size_t count) { portions.push_back(count); }
    void Flush() {}
};

TEST(XmlStreamWriter, WritesInLargePortionsAtElementEnds)
{
    PortionSink sink;
    XmlLib::Stream::Write::CParser<PortionSink> writer(sink);
    // 3584 bytes wait for Finish.
    writer.WriteText(std::string(3584 - 5, 'x').c_str());
    writer.WriteElement("e", [] {});
    EXPECT_EQ(writer.Written(), 3584u);
    EXPECT_TRUE(sink.portions.empty());
    writer.WriteElement("f", [] {});
    EXPECT_EQ(sink.portions, std::vector<size_t>{3589});
    writer.Finish();
    EXPECT_EQ(sink.portions.size(), 1u);
}

// A C file whose device takes `room` bytes and then fails.
struct FailingDevice {
    size_t room;
    static ssize_t Write(void* cookie, const char*, size_t size)
    {
        auto* device = static_cast<FailingDevice*>(cookie);
        if (device->room < size)
            return -1;
        device->room -= size;
        return static_cast<ssize_t>(size);
    }
};

TEST(XmlStreamWriter, AFailingSinkFailsTheSave)
{
    for (const size_t room : {size_t{0}, size_t{100}, size_t{5000}, size_t{10000}}) {
        FailingDevice device{room};
        std::FILE* file = fopencookie(&device, "wb", cookie_io_functions_t{nullptr, &FailingDevice::Write, nullptr, nullptr});
        ASSERT_NE(file, nullptr);
        XmlLib::Stream::Write::CFile sink(file);
        Writer writer(sink);
        const auto save = [&] {
            writer.WriteDeclaration();
            writer.WriteElement("Book", [] {}, [&] {
                for (int i = 0; i < 1000; ++i)
                    writer.WriteElement("c", [&] { writer.WriteAttribute("v", i); });
            });
            writer.Finish();
        };
        EXPECT_THROW(save(), Serialization::CException) << room;
        std::fclose(file);
    }
    XmlLib::Stream::Write::CFile nothing(nullptr);
    Writer noFile(nothing);
    noFile.WriteDeclaration();
    EXPECT_THROW(noFile.Finish(), Serialization::CException);
    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        XmlLib::Stream::Write::CFile sink(full);
        Writer writer(sink);
        writer.WriteDeclaration();
        try {
            writer.Finish();
            ADD_FAILURE() << "a full disk passed silently";
        } catch (const Serialization::CException& e) {
            EXPECT_EQ(e.Message(), u"The file could not be written completely.");
        }
        std::fclose(full);
    }
}

// Reads back each element's attribute v with its kind t.
struct ValueCollector {
    std::vector<_st_variant>& values;
    std::string kind, text;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (name.EqualsNoCase("t"))
            kind = value.View();
        else if (name.EqualsNoCase("v"))
            text = value.View();
    }
    void OnChild(Utils::CStringRef) {}
};

struct ValuesReader {
    xml_test::Parser& parser;
    std::vector<_st_variant>& values;
    void OnChild(Utils::CStringRef)
    {
        ValueCollector element{values, {}, {}};
        parser.ReadElement(element);
        values.push_back(XmlLib::TextToVariant(Utils::CStringRef(element.text), Utils::CStringRef(element.kind)));
    }
};

std::vector<_st_variant> WriteAndReadBack(const std::vector<_st_variant>& values)
{
    const std::string document = WrittenBy([&](Writer& w) {
        w.WriteDeclaration();
        for (const _st_variant& value : values)
            w.WriteElement("v", [&] {
                w.WriteValueKind(value);
                w.WriteAttribute("v", XmlLib::VariantText(value));
            });
    });
    xml_test::MemoryStream stream(document);
    XmlLib::Stream::CWrapper source(&stream);
    xml_test::Parser parser(source);
    std::vector<_st_variant> read;
    ValuesReader top{parser, read};
    XmlLib::Stream::Read::ReadDocument(parser, top);
    return read;
}

TEST(XmlStreamWriter, ValuesReadBackAsTheSameKindThroughTheReader)
{
    std::vector<_st_variant> values = {_st_variant(u"123"),  _st_variant(u"true"), _st_variant(u"#N/A"),
                                       _st_variant(u"a&\"<>~b"), _st_variant(false),  _st_variant(Spreadsheet::ErrorRef),
                                       _st_variant(1.5e10),  _st_variant(1e-13)};
    std::mt19937_64 random(42);
    for (int i = 0; i < 100000; ++i) {
        double value;
        do
            value = std::bit_cast<double>(random());
        while (!std::isfinite(value));
        values.emplace_back(value);
    }
    const std::vector<_st_variant> read = WriteAndReadBack(values);
    ASSERT_EQ(read.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(read[i].Type(), values[i].Type()) << i;
        if (values[i].IsNumber()) {
            ASSERT_EQ(std::bit_cast<uint64_t>(read[i].ToDouble()), std::bit_cast<uint64_t>(values[i].ToDouble())) << i;
        } else {
            EXPECT_TRUE(read[i].IsExactlyEqual(values[i])) << i;
        }
    }
}

// An element writer written as a class.
class CellWriter : public XmlStorage::Save::CObject<Writer> {
public:
    using CObject::CObject;
    const char* ElementName() const override { return "c"; }
    void WriteAttributes() override { m_parser.WriteAttribute("r", 3); }
};

TEST(XmlStreamWriter, ElementWriterClassesUseTheTemplate)
{
    EXPECT_EQ(WrittenBy([](Writer& w) {
                  Spreadsheet::Book book;
                  XmlStorage::Save::CContext context{book};
                  CellWriter(w, context).Write();
              }),
              "<c r=\"3\" />");
}

} // namespace writer_test
