/*
 * Serializes parsed formulas into a stream. WriteParsedFormula adds a length field around
 * WriteNameFormula, which runs WriteRgce for the tokens and then WriteRgcb for the extra data.
 * Tokens, extra items and cached elements are visited through Accept; for tokens and elements the
 * field visitors hand the values on to CFieldWriter. Lengths are known only once the content is
 * written, so the stream must be able to seek back over bytes it already holds.
 */
#include "storage/xls/FormulaWriter.h"

#include "storage/xls/FormulaFields.h"

namespace Xls::Save {

namespace {

using namespace Xls::Structures;

// Writes the fields it is shown.
struct CFieldWriter {
    CComStreamWrapper& stream;
    void operator()(const std::uint8_t& v) { stream.WriteU8(v); }
    void operator()(const std::uint16_t& v) { stream.WriteU16(v); }
    void operator()(const std::uint32_t& v) { stream.WriteU32(v); }
    void operator()(const double& v) { stream.Write(&v, 8); }
    void ShortString(const CXlString& s) { WriteShortXlString(stream, s); }
    void String(const CXlString& s) { WriteXlString(stream, s); }
    // The count is one less than the number of offsets: four offsets give 3 and then four values.
    // An empty list gives 0 and no values, since size() - 1 would wrap there.
    void Offsets(const std::vector<std::uint16_t>& offsets)
    {
        stream.WriteU16(static_cast<std::uint16_t>(offsets.empty() ? 0 : offsets.size() - 1));
        for (const std::uint16_t offset : offsets)
            stream.WriteU16(offset);
    }
};

class CExtraWriter : public Xls::Visitors::Ptg::Extra::Item {
public:
    explicit CExtraWriter(CComStreamWrapper& stream) : m_stream(stream) {}
    using Xls::Visitors::Ptg::Extra::Item::Visit;

    void Visit(const Xls::Structures::Ptg::Extra::Array& array) override
    {
        // Dimensions are stored less one, so 256 columns fit the byte as 255. The loop below
        // follows elements, so its size must agree with columns times rows.
        m_stream.WriteU8(static_cast<std::uint8_t>(array.columns - 1));
        m_stream.WriteU16(static_cast<std::uint16_t>(array.rows - 1));
        for (const Ser::Arr& element : array.elements)
            WriteSerAr(m_stream, element);
    }
    void Visit(const Xls::Structures::Ptg::Extra::Mem& mem) override
    {
        m_stream.WriteU16(static_cast<std::uint16_t>(mem.areas.size()));
        CFieldWriter writer{m_stream};
        for (const Rgce::Area& area : mem.areas)
            Fields::Walk(const_cast<Rgce::Area&>(area), writer);
    }
    void Visit(const Xls::Structures::Ptg::Extra::Elf& elf) override
    {
        m_stream.WriteU32(elf.value);
        for (const auto& [first, second] : elf.entries) {
            m_stream.WriteU16(first);
            m_stream.WriteU16(second);
        }
    }

private:
    CComStreamWrapper& m_stream;
};

} // namespace

void WriteRgce(CComStreamWrapper& stream, const Rgce::Rgce& rgce)
{
    CFieldWriter writer{stream};
    Fields::CTokenFields<CFieldWriter> fields(writer);
    for (const Xls::Structures::Ptg::Ptr& token : rgce) {
        stream.WriteU8(token->ptg);
        // The cast is unchecked: a token carrying either ptg must be an Item2.
        if (token->ptg == 0x18 || token->ptg == 0x19)
            stream.WriteU8(static_cast<const Xls::Structures::Ptg::Item2&>(*token).type);
        static_cast<const Xls::Structures::Ptg::Item&>(*token).Accept(fields);
    }
}

void WriteRgcb(CComStreamWrapper& stream, const std::vector<Xls::Structures::Ptg::Extra::Ptr>& rgcb)
{
    CExtraWriter writer(stream);
    for (const Xls::Structures::Ptg::Extra::Ptr& extra : rgcb)
        static_cast<const Xls::Structures::Ptg::Extra::Item&>(*extra).Accept(writer);
}

void WriteSerAr(CComStreamWrapper& stream, const Ser::Arr& element)
{
    if (!element.item) {
        // An element of an unknown type was not kept: an empty one stands in.
        static const std::uint8_t nil[9] = {};
        stream.Write(nil, sizeof nil);
        return;
    }
    stream.WriteU8(element.item->type);
    CFieldWriter writer{stream};
    Fields::CSerFields<CFieldWriter> fields(writer);
    element.Accept(fields);
}

std::uint16_t WriteNameFormula(CComStreamWrapper& stream, const ParsedFormula& formula)
{
    const std::uint32_t start = stream.Tell();
    WriteRgce(stream, formula.rgce);
    // Measured before the extra data goes out, so the count covers the tokens alone.
    const std::uint32_t bytes = stream.Tell() - start;
    WriteRgcb(stream, formula.rgcb);
    return static_cast<std::uint16_t>(bytes);
}

void WriteParsedFormula(CComStreamWrapper& stream, const ParsedFormula& formula)
{
    const std::uint32_t field = stream.Tell();
    stream.WriteU16(0);
    const std::uint16_t cce = WriteNameFormula(stream, formula);
    const std::uint32_t end = stream.Tell();
    stream.Seek(field);
    stream.WriteU16(cce);
    // Without this return to the end, the next write would overwrite the tokens.
    stream.Seek(end);
}

void Ext::CPtgItemWriter::Write(const Structures::Ext::PtgItem* token)
{
    const std::uint32_t field = m_stream.Tell();
    m_stream.WriteU16(0);
    if (!token)
        return;
    m_stream.WriteU8(token->ptg);
    CFieldWriter writer{m_stream};
    Fields::CExtFields<CFieldWriter> fields(writer);
    token->Accept(fields);
    const std::uint32_t end = m_stream.Tell();
    m_stream.Seek(field);
    // The 2 removes the count field itself: field 40 and end 49 give 7.
    m_stream.WriteU16(static_cast<std::uint16_t>(end - field - 2));
    m_stream.Seek(end);
}

} // namespace Xls::Save
