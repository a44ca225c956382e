/*
 * Keeps the message texts of the compile errors and looks them up by number. One table, built on
 * first use, serves both lookups: ErrorText picks a text by its position and ErrorCount gives the
 * table's size. A text's position is the value of its name in Errors::Number, so the table and
 * that enum must change together and keep the same order.
 */
#include "vba/CompileError.h"

#include <array>

namespace VbCompiler {

namespace vba_compile_error_detail {
// The size is written out: too many texts do not compile, but too few leave empty strings at the
// end. With 66 texts the last index is 65, the value of TypeHoldsItself.
const std::array<std::u16string, 66>& Texts()
{
    // Built once, on the first call, and kept until the program ends, so ErrorText can hand out
    // references into it.
    static const std::array<std::u16string, 66> texts = {
        u"Unsupported statement",
        u"Expected identifier",
        u"Expected identifier or Range object",
        u"New Line or Eod Of File expected",
        u"New Line or ':' expected",
        u"New Line or comma expected",
        u"Invalid usage of OPTION BASE",
        u"Incorrect usage of OPTION keyword",
        u"Resume or GoTo expected",
        u"Unsupported usage of On Error",
        u"End Function expected",
        u"End Sub expected",
        u"End Property expected",
        u"Function or Sub expected",
        u"Expected (",
        u"Expected )",
        u"Expected ) or ,",
        u"If or ElseIf expected",
        u"Then expected",
        u"Else expected",
        u"EndIf expected",
        u"Select expected",
        u"Case expected",
        u"End Select expected",
        u"End Select or Case expected",
        u"Expected While",
        u"Expected Wend",
        u"Expected For",
        u"Expected To",
        u"Expected Next",
        u"Expected In",
        u"Expected Do",
        u"Expected Loop",
        u"Expected GoTo",
        u"Expected assignment",
        u"Expected type name",
        u"Expected number",
        u"Expected string",
        u"Expected + or -",
        u"Expected Lib",
        u"Expected EndType",
        u"Expected Object",
        u"Expected With",
        u"Expected EndWith",
        u"Empty Object",
        u"Expected function call",
        u"Array of such dimension is unsupported",
        u"Type was not specified in variable declaretion",
        u"Incorrect usage of Exit statement",
        u"Invalid file path in the Open statement",
        u"Expected For in the Open statement",
        u"Expected Read or Write in the Open statement",
        u"Expected As in the Open statement",
        u"Expected '=' in the Len part of the Open statement",
        u"Expected Close statement",
        u"Expected Input statement",
        u"Expected Line statement",
        u"Expected Print statement",
        u"Expected Write statement",
        u"Expected ','",
        u"Expected Not",
        u"Expected conditional expression",
        u"Expected #EndIf",
        u"Expected '='",
        u"Expected expression",
        u"A Type cannot hold itself, directly or through another Type, save in a dynamic array",
    };
    return texts;
}
} // namespace vba_compile_error_detail

const std::u16string& ErrorText(std::int32_t number)
{
    // Static because the caller receives a reference; an ordinary local string would be gone on
    // return.
    static const std::u16string unknown = u"Unknown error";
    const auto& texts = vba_compile_error_detail::Texts();
    // Negative numbers are refused before the cast to an unsigned index, where -1 would become a
    // huge position. So 0 to 65 find a text, while -1 and 66 give the unknown one.
    if (number < 0 || number >= static_cast<std::int32_t>(texts.size()))
        return unknown;
    return texts[static_cast<std::size_t>(number)];
}

std::int32_t ErrorCount() { return static_cast<std::int32_t>(vba_compile_error_detail::Texts().size()); }

} // namespace VbCompiler
