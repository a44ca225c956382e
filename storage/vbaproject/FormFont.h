#pragma once
// Pictures and fonts in the stream data of form records: GuidAndPicture,
// and GuidAndFont holding a StdFont (forms) or a TextProps record (controls).

#include "storage/vbaproject/FormRecord.h"

#include <optional>
#include <variant>

namespace Spreadsheet::Vba {
class Font;
}

namespace VbStg {

// The fields of a StdFont record.
struct CFormFontStd {
    std::uint16_t charSet = 0;
    std::uint8_t flags = 0; // 2 italic, 4 underline, 8 strike-through
    std::uint16_t weight = 400;
    std::uint32_t height = 0; // points x 10000
    std::u16string name;
};

// A TextProps record: its properties by mask bit (0 name, 1 effects,
// 2 height in twips, 4 character set, 5 pitch and family, 6 paragraph
// alignment, 7 weight).
struct CFormFontText {
    Forms::Record record;
};

// A record's font, absent when its class identifier names neither kind.
using CFormFont = std::variant<std::monostate, CFormFontStd, CFormFontText>;

namespace Forms {

std::span<const FieldSpec> TextPropsFields();

// A picture: class identifier and preamble (not checked), then the bytes.
std::vector<std::uint8_t> ReadPicture(RecordReader& in);
void WritePicture(ByteWriter& out, const std::vector<std::uint8_t>& picture);

// StdFont names are in the project's code page.
CFormFont ReadGuidAndFont(RecordReader& in, unsigned codePage);
void WriteGuidAndFont(ByteWriter& out, const CFormFont& font, unsigned codePage);
CFormFontText ReadTextProps(RecordReader& in);
void WriteTextProps(ByteWriter& out, const CFormFontText& font);

// Applies a record font to a model font.
void SetupFont(Spreadsheet::Vba::Font& model, const CFormFont& font);
CFormFontStd BuildStdFont(const Spreadsheet::Vba::Font& model);
CFormFontText BuildTextProps(const Spreadsheet::Vba::Font& model);

} // namespace Forms
} // namespace VbStg
