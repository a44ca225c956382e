#pragma once
// Drives the reader over arbitrary bytes the way element readers do: every
// element read through a handler, every value decoded and converted, the
// formula-like values unscrambled. Returns normally or throws a reader
// exception; anything else is a fault.

#include "XmlTestSupport.h"

#include "storage/xml/lib/Scramble.h"
#include "storage/xml/lib/ValueText.h"

namespace xml_test {

struct ExerciseHandler {
    Parser& parser;
    size_t& work;

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        work += value.ToUShort() + value.ToUChar() + static_cast<size_t>(value.ToInt()) + value.ToBool();
        // A one-letter name doubles as the kind, so both value paths run.
        work += XmlLib::TextToVariant(value, name).ToString().size();
        if (name.EqualsNoCase("f") || name.EqualsNoCase("visibility"))
            work += static_cast<size_t>(XmlLib::Unscramble(value, reinterpret_cast<const uint8_t*>("key"), 3).Length());
        work += value.ToWide().size();
    }
    void OnText(Utils::CStringRef text) { work += XmlLib::TextToVariant(text).ToString().size(); }
    void OnChild(Utils::CStringRef name)
    {
        // Like real readers, some children are left to be skipped.
        if (name.EqualsNoCase("skip"))
            return;
        ExerciseHandler child{parser, work};
        parser.ReadElement(child);
    }
};

inline size_t ExerciseReader(const std::string& bytes, size_t chunk)
{
    MemoryStream stream(bytes, chunk);
    XmlLib::Stream::CWrapper source(&stream);
    // A smaller element bound than the default keeps the fuzzer's memory low.
    Parser parser(source, XmlLib::Stream::Read::Limits{256, size_t{1} << 20});
    size_t work = 0;
    ExerciseHandler top{parser, work};
    XmlLib::Stream::Read::ReadDocument(parser, top);
    return work;
}

} // namespace xml_test
