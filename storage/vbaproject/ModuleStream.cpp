/*
 * Turns one VBA module stream into a module's attributes and code, and back. ReadModuleStream
 * decompresses what follows the offset, decodes it in the given code page and lets TakeAttributes
 * move the leading attribute lines into the module, so the code it sets starts after them.
 * ModuleStreamBytes puts those lines back in front of the code, then encodes and compresses the
 * whole.
 */
#include "foundation/CharCase.h"
#include "model/vba/Module.h"
#include "storage/vbaproject/Compression.h"
#include "storage/vbaproject/DirStream.h"
#include "storage/vbaproject/ProjectText.h"

#include <optional>

namespace VbStg::Impl {

namespace module_stream_detail {

constexpr std::u16string_view AttributeWord = u"Attribute";
constexpr std::u16string_view LineBreak = u"\r\n";

// The whole stream, or nothing when the storage has no such stream.
std::optional<std::vector<std::uint8_t>> ReadWholeStream(const ComUtils::Storage& storage, const std::u16string& name)
{
    try {
        Platform::CompoundStream stream = ComUtils::OpenStream(storage, name);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
        bytes.resize(stream.Read(bytes.data(), bytes.size()));
        return bytes;
    } catch (const ComUtils::CError&) {
        // Any storage error ends here, not just a missing stream; ReadModuleStream answers both
        // with Failed.
        return std::nullopt;
    }
}

void TrimSpaces(std::u16string_view& text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
}

// Takes the leading "Attribute" lines off the text into the module.
void TakeAttributes(std::u16string& text, Spreadsheet::Vba::Module& module)
{
    Spreadsheet::Vba::ModuleAttributes& attributes = module.Attributes();
    // The stream's attributes replace those the module had, rather than adding to them.
    while (attributes.Count() > 0)
        attributes.RemoveAt(attributes.Count() - 1);
    std::size_t start = 0;
    while (text.size() - start >= AttributeWord.size() &&
           Utils::EqualsNoCase(std::u16string_view(text).substr(start, AttributeWord.size()), AttributeWord)) {
        // Lines end in CR LF, or in LF or CR alone in projects saved on other
        // platforms.
        const std::size_t end = text.find_first_of(u"\r\n", start);
        const std::u16string_view line =
            std::u16string_view(text).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (end == std::u16string::npos)
            start = text.size();
        else
            start = end + (text.compare(end, LineBreak.size(), LineBreak) == 0 ? LineBreak.size() : 1);
        // The name starts after "Attribute " and ends at the first "=".
        const std::size_t nameStart = AttributeWord.size() + 1;
        // For Attribute VB_Name = "Module1" the name starts at 10 and the "=" is at 18, so the
        // name is VB_Name and the value "Module1" once trimmed. The quotes stay part of the value.
        const std::size_t equals = line.size() > nameStart ? line.find(u'=', nameStart) : std::u16string_view::npos;
        // Such a line gives no attribute, yet start is already past it, so it leaves the code too.
        if (equals == std::u16string_view::npos)
            continue;
        std::u16string_view name = line.substr(nameStart, equals - nameStart);
        std::u16string_view value = line.substr(equals + 1);
        TrimSpaces(name);
        TrimSpaces(value);
        attributes.Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::ModuleAttribute>(std::u16string(name),
                                                                                      std::u16string(value)));
    }
    text.erase(0, start);
}

} // namespace module_stream_detail

ModuleText ReadModuleStream(const ComUtils::Storage& vba, const std::u16string& streamName, std::uint32_t offset,
                            Spreadsheet::Vba::Module& module, unsigned codePage, std::size_t& sourceLeft)
{
    using namespace module_stream_detail;
    const auto bytes = ReadWholeStream(vba, streamName);
    if (!bytes)
        return ModuleText::Failed;
    // An offset right at the end means a stream without source, which is no failure. The check
    // also keeps subspan within the bytes.
    if (offset >= bytes->size())
        return offset == bytes->size() ? ModuleText::None : ModuleText::Failed;
    std::vector<std::uint8_t> source;
    if (!Compression::Decompress(std::span(*bytes).subspan(offset), source, sourceLeft))
        return ModuleText::Failed;
    // The count belongs to the caller and shrinks by the decompressed size, so calls given the
    // same variable draw on one allowance.
    sourceLeft -= source.size();
    std::u16string text = DecodeText(source, codePage);
    TakeAttributes(text, module);
    module.Lines().Clear();
    module.SetCode(text);
    return ModuleText::Set;
}

// Without attributes and code the result is empty rather than compressed nothing; ReadModuleStream
// answers such a stream at offset 0 with None.
std::vector<std::uint8_t> ModuleStreamBytes(const Spreadsheet::Vba::Module& module, unsigned codePage)
{
    std::u16string text;
    for (const Spreadsheet::SharedPtr<Spreadsheet::Vba::ModuleAttribute>& attribute : module.Attributes()) {
        if (!attribute)
            continue;
        text += u"Attribute ";
        text += attribute->Name();
        text += u" = ";
        text += attribute->Value();
        text += u"\r\n";
    }
    text += module.Code();
    if (text.empty())
        return {};
    const std::string bytes = EncodeText(text, codePage);
    return Compression::Compress(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace VbStg::Impl
