#pragma once
// Formula text compiled to BIFF8 tokens for the save, and the passes that
// finish a token list: the jump tokens of IF and CHOOSE, PtgMemFunc in front
// of range expressions, the token classes, and the volatile mark.

#include "foundation/CellReference.h"
#include "storage/xls/FormulaTokens.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Spreadsheet {
class Book;
class DefinedName;
} // namespace Spreadsheet

namespace Xls::Save {

struct CContext;

// Compiles text (a leading "=" optional) into formula's tokens and extra
// data; "" and "=" leave it empty. Shared mode writes same-sheet relative
// references as PtgRefN / PtgAreaN relative to origin; name mode gives the
// root token reference class. Fails with CAssertException for a text that
// does not parse and for what BIFF8 cannot hold (a string constant over 255
// characters, IF with more than 3 arguments, a cell past row 65536 or
// column 256, a table reference).
void CompileFormula(std::u16string_view text, CContext& context, const _st_origin& origin,
                    Structures::ParsedFormula& formula, bool shared, bool nameMode);

// The functions the book's formulas call (cells, arrays, names) that
// neither the BIFF8 function table, a book-level defined name nor an
// external name of the context's SupBooks holds, in the order first met.
std::vector<std::u16string> UnresolvedUserFunctions(const CContext& context);

// The name a call of a function the BIFF8 table lacks goes by in the file:
// a worksheet function of a later format ("STDEV.P") by its "_xlfn."-
// prefixed name, which other readers know it by; any other name as it is.
std::u16string FileFunctionName(std::u16string_view name);
// The book-level defined name a call of that name goes through: one of the
// name as called or of its name in the file; null when there is none.
const Spreadsheet::DefinedName* FunctionDefinedName(Spreadsheet::Book& book, std::u16string_view name);

// True when a PtgFunc or PtgFuncVar of the list calls a volatile function.
bool IsVolatile(const Structures::Rgce::Rgce& tokens);

namespace Ptg {

// The operands the token takes from the evaluation stack.
std::uint8_t ArgumentCount(const Structures::Ptg::Item& token);
// A PtgFunc or PtgFuncVar (command bit cleared) calling the function index.
bool IsFunction(const Structures::Ptg::Item& token, std::uint16_t index);
// Moves a jump's target n bytes further (every entry of a choose table).
void IncreaseOffset(Structures::Ptg::Item& token, std::uint16_t n);

// The passes, in the order the compiler runs them.
void AddControlTokens(Structures::Rgce::Rgce& tokens);
void AddMemFuncs(Structures::Rgce::Rgce& tokens);
void ApplyClasses(Structures::Rgce::Rgce& tokens, bool nameMode);
void MarkVolatile(Structures::Rgce::Rgce& tokens);

} // namespace Ptg
} // namespace Xls::Save
