/*
 * Maps worksheet function and operator names to 16-bit identifiers, and identifiers back to names
 * and handlers. A static table supplies the fixed numbers; construction feeds it through Register,
 * then lets the function families register on top. Register keeps four lookup structures in step,
 * and the lookups only read them. A formula's text goes through FindFunctionID once, after which
 * the interpreter works from the number alone, by HasHandler and CallById. The text behind the
 * name views is held in one deque, so those views last as long as the registry.
 */
#include "formula/FunctionRegistry.h"

#include "formula/functions/FunctionTable.h"

#include "formula/Operators.h"

namespace FunctionFactory {

namespace {

// One row per spelling, so a function with an alias takes two rows with the same number, as
// CEILING.MATH and its prefixed form do with 248.
struct CEntry {
    const char* name;
    // Has to agree with the FunctionId enumerators, which the interpreter compares call items
    // against: IF is 600 in both. 0xFFFF can't be used here, as Register takes it as a request to
    // choose a number.
    uint16_t id;
    // With nullptr the name is known and has its number, but HasHandler stays false until a later
    // registration of the same number brings a handler.
    Handler handler;
};

// Registration order matters where names share an identifier: the name
// registered last is the one formulas are written back with. Handlers of
// the function families are bound here as the families are built.
const CEntry kBuiltIns[] = {
    {"+", 1, nullptr},
    {"-", 2, nullptr},
    {"*", 3, nullptr},
    {"/", 4, nullptr},
    {"^", 5, nullptr},
    {"%", 6, Operators::Percent},
    {":", 7, Operators::Range},
    {"&", 8, nullptr},
    {"=", 9, nullptr},
    {"<>", 10, nullptr},
    {"<", 11, nullptr},
    {"<=", 12, nullptr},
    {">", 13, nullptr},
    {">=", 14, nullptr},
    {" ", 15, Operators::Intersect},
    {",", 16, Operators::Union},
    {"CELL", 100, nullptr},
    {"CHOOSE", 101, nullptr},
    {"COLUMN", 102, nullptr},
    {"COLUMNS", 103, nullptr},
    {"INDEX", 104, nullptr},
    {"INDIRECT", 105, nullptr},
    {"HLOOKUP", 106, nullptr},
    {"LOOKUP", 107, nullptr},
    {"MATCH", 108, nullptr},
    {"OFFSET", 109, nullptr},
    {"RANK", 110, nullptr},
    {"ROW", 111, nullptr},
    {"ROWS", 112, nullptr},
    {"TRANSPOSE", 113, nullptr},
    {"VLOOKUP", 114, nullptr},
    {"HYPERLINK", 115, nullptr},
    {"AREAS", 116, nullptr},
    {"ABS", 200, nullptr},
    {"ACOS", 201, nullptr},
    {"ASIN", 202, nullptr},
    {"ATAN", 203, nullptr},
    {"CEILING", 204, nullptr},
    {"COMBIN", 205, nullptr},
    {"COS", 206, nullptr},
    {"DEGREES", 207, nullptr},
    {"EVEN", 208, nullptr},
    {"EXP", 209, nullptr},
    {"FACT", 210, nullptr},
    {"FIXED", 211, nullptr},
    {"FLOOR", 212, nullptr},
    {"INT", 213, nullptr},
    {"ISEVEN", 214, nullptr},
    {"ISODD", 215, nullptr},
    {"LN", 216, nullptr},
    {"LOG", 217, nullptr},
    {"LOG10", 218, nullptr},
    {"MAX", 219, nullptr},
    {"MAXA", 220, nullptr},
    {"MIN", 221, nullptr},
    {"MINA", 222, nullptr},
    {"MOD", 223, nullptr},
    {"MROUND", 224, nullptr},
    {"ODD", 225, nullptr},
    {"PI", 226, nullptr},
    {"POWER", 227, nullptr},
    {"PRODUCT", 228, nullptr},
    {"RADIANS", 229, nullptr},
    {"RAND", 230, nullptr},
    {"RANDBETWEEN", 231, nullptr},
    {"ROUND", 232, nullptr},
    {"ROUNDDOWN", 233, nullptr},
    {"ROUNDUP", 234, nullptr},
    {"SIGN", 235, nullptr},
    {"SIN", 236, nullptr},
    {"SUM", 237, nullptr},
    {"SUMIF", 238, nullptr},
    {"SUMIFS", 239, nullptr},
    {"SUMPRODUCT", 240, nullptr},
    {"SUMSQ", 241, nullptr},
    {"SQRT", 242, nullptr},
    {"SQRTPI", 243, nullptr},
    {"SUBTOTAL", 244, nullptr},
    {"TAN", 245, nullptr},
    {"TRUNC", 246, nullptr},
    {"MMULT", 247, nullptr},
    // CEILING.MATH and FLOOR.MATH round by their own rules, so they take
    // identifiers of their own.
    {"CEILING.MATH", 248, nullptr},
    {"_xlfn.CEILING.MATH", 248, nullptr},
    {"FLOOR.MATH", 249, nullptr},
    {"_xlfn.FLOOR.MATH", 249, nullptr},
    {"AVERAGE", 300, nullptr},
    {"AVERAGEA", 301, nullptr},
    {"AVERAGEIF", 302, nullptr},
    {"AVERAGEIFS", 303, nullptr},
    {"COUNT", 304, nullptr},
    {"COUNTA", 305, nullptr},
    {"COUNTBLANK", 306, nullptr},
    {"COUNTIF", 307, nullptr},
    {"COUNTIFS", 308, nullptr},
    {"FORECAST", 309, nullptr},
    {"LARGE", 310, nullptr},
    {"MEDIAN", 311, nullptr},
    {"SMALL", 312, nullptr},
    {"INTERCEPT", 313, nullptr},
    {"SLOPE", 314, nullptr},
    {"GAMMALN", 315, nullptr},
    {"PERCENTILE", 316, nullptr},
    {"PERCENTRANK", 317, nullptr},
    {"STDEV", 318, nullptr},
    {"_xlfn.STDEV.P", 319, nullptr},
    {"STDEV.P", 319, nullptr},
    {"_xlfn.STDEV.S", 320, nullptr},
    {"STDEV.S", 320, nullptr},
    {"VAR", 321, nullptr},
    {"VAR.P", 322, nullptr},
    {"_xlfn.VAR.P", 322, nullptr},
    {"VAR.S", 323, nullptr},
    {"_xlfn.VAR.S", 323, nullptr},
    {"LINEST", 324, nullptr},
    {"TREND", 325, nullptr},
    {"MODE", 326, nullptr},
    {"MODE.SNGL", 327, nullptr},
    {"_xlfn.MODE.SNGL", 327, nullptr},
    {"MODE.MULT", 328, nullptr},
    {"_xlfn.MODE.MULT", 328, nullptr},
    {"NORM.DIST", 329, nullptr},
    {"_xlfn.NORM.DIST", 329, nullptr},
    {"NORMDIST", 330, nullptr},
    {"NORM.INV", 331, nullptr},
    {"_xlfn.NORM.INV", 331, nullptr},
    {"NORMINV", 332, nullptr},
    {"NORM.S.DIST", 333, nullptr},
    {"_xlfn.NORM.S.DIST", 333, nullptr},
    {"NORMSDIST", 334, nullptr},
    {"NORM.S.INV", 335, nullptr},
    {"_xlfn.NORM.S.INV", 335, nullptr},
    {"NORMSINV", 336, nullptr},
    {"LOGINV", 337, nullptr},
    {"LOGNORM.DIST", 338, nullptr},
    {"_xlfn.LOGNORM.DIST", 338, nullptr},
    {"LOGNORMDIST", 339, nullptr},
    {"LOGNORM.INV", 340, nullptr},
    {"_xlfn.LOGNORM.INV", 340, nullptr},
    {"STANDARDIZE", 341, nullptr},
    {"FREQUENCY", 342, nullptr},
    {"DATE", 400, nullptr},
    {"DATEDIF", 401, nullptr},
    {"DAY", 402, nullptr},
    {"DAYS360", 403, nullptr},
    {"EDATE", 404, nullptr},
    {"EOMONTH", 405, nullptr},
    {"HOUR", 406, nullptr},
    {"MINUTE", 407, nullptr},
    {"MONTH", 408, nullptr},
    {"NOW", 409, nullptr},
    {"SECOND", 410, nullptr},
    {"TIME", 411, nullptr},
    {"TODAY", 412, nullptr},
    {"WEEKDAY", 413, nullptr},
    {"YEAR", 414, nullptr},
    {"WEEKNUM", 415, nullptr},
    {"DAYS", 416, nullptr},
    {"_xlfn.DAYS", 416, nullptr},
    {"CHAR", 500, nullptr},
    {"CODE", 501, nullptr},
    {"CONCATENATE", 502, nullptr},
    {"FIND", 503, nullptr},
    {"LEN", 504, nullptr},
    {"LEFT", 505, nullptr},
    {"LOWER", 506, nullptr},
    {"MID", 507, nullptr},
    {"PROPER", 508, nullptr},
    {"REPT", 509, nullptr},
    {"RIGHT", 510, nullptr},
    {"SEARCH", 511, nullptr},
    {"SEARCHB", 512, nullptr},
    {"SUBSTITUTE", 513, nullptr},
    {"TEXT", 514, nullptr},
    {"TRIM", 515, nullptr},
    {"VALUE", 516, nullptr},
    {"UPPER", 517, nullptr},
    {"DEC2HEX", 518, nullptr},
    {"BIN2DEC", 519, nullptr},
    {"BIN2HEX", 520, nullptr},
    {"HEX2DEC", 521, nullptr},
    {"IF", 600, nullptr},
    {"IFERROR", 601, nullptr},
    {"AND", 602, nullptr},
    {"OR", 603, nullptr},
    {"NOT", 604, nullptr},
    {"FALSE", 605, nullptr},
    {"TRUE", 606, nullptr},
    {"_xlfn.IFNA", 607, nullptr},
    {"IFNA", 607, nullptr},
    {"XOR", 608, nullptr},
    {"_xlfn.XOR", 608, nullptr},
    {"COUPDAYS", 700, nullptr},
    {"COUPDAYBS", 701, nullptr},
    {"COUPDAYSNC", 702, nullptr},
    {"COUPNUM", 703, nullptr},
    {"COUPNCD", 704, nullptr},
    {"COUPPCD", 705, nullptr},
    {"DURATION", 706, nullptr},
    {"IRR", 707, nullptr},
    {"MDURATION", 708, nullptr},
    {"NPV", 709, nullptr},
    {"PMT", 710, nullptr},
    {"PRICE", 711, nullptr},
    {"PV", 712, nullptr},
    {"WORKDAY", 713, nullptr},
    {"XIRR", 714, nullptr},
    {"XNPV", 715, nullptr},
    {"YEARFRAC", 716, nullptr},
    {"YIELD", 717, nullptr},
    {"FV", 718, nullptr},
    {"EFFECT", 719, nullptr},
    {"ADDRESS", 800, nullptr},
    {"ISBLANK", 801, nullptr},
    {"ISERR", 802, nullptr},
    {"ISERROR", 803, nullptr},
    {"_xlfn.ISNA", 804, nullptr},
    {"ISNA", 804, nullptr},
    {"ISNUMBER", 805, nullptr},
    {"ISTEXT", 806, nullptr},
    {"TYPE", 807, nullptr},
    {"DAVERAGE", 900, nullptr},
    {"N", 901, nullptr},
    {"NA", 902, nullptr},
    {"_xludf.NA", 903, nullptr},};

// Changes ASCII letters only, whatever the locale, so bytes of multi-byte characters pass through
// unchanged. Registration and lookup both fold with it, which is what makes their keys match.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

// A strict ordering, so two names are equal but for case when neither is less than the other;
// FindFunctionID tests its prefix that way.
bool CRegistry::NoCaseLess::operator()(std::string_view a, std::string_view b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char x = Upper(a[i]), y = Upper(b[i]);
        // Compared as unsigned, so that bytes above 0x7F sort after the ASCII ones even where char
        // is signed.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    // With the common part equal, the shorter name comes first: "ab" against "ABC" agrees over 2
    // characters, and 2 < 3 gives true.
    return a.size() < b.size();
}

CRegistry::CRegistry()
{
    // The array has no initial values of its own, so this must come before RegisterAll: a
    // character that no name claims then reads as unknown.
    m_oneCharacterIds.fill(0xFFFF);
    // Sets capacity, not size. Register numbers by size, so reserving doesn't shift the
    // identifiers it hands out.
    m_handlers.reserve(1000);
    RegisterAll();
}

const CRegistry& CRegistry::BuiltIns()
{
    // Built on the first call, and by one thread even if several arrive together. Being const, it
    // can't be given further names through Register.
    static const CRegistry registry;
    return registry;
}

void CRegistry::RegisterAll()
{
    for (const CEntry& entry : kBuiltIns)
        Register(entry.name, entry.handler, entry.id);
    // Runs after the table, because the last registration of a number wins: a handler registered
    // here replaces the table's nullptr instead of being wiped by it.
    BindWorksheetFunctions(*this);
}

uint16_t CRegistry::Register(std::string_view name, Handler handler, uint16_t id)
{
    // The highest number in the table is 903, so straight after the table is loaded the handler
    // table has 904 slots and the next number chosen is 904.
    if (id == 0xFFFF)
        id = static_cast<uint16_t>(m_handlers.size());
    // The deque never moves its strings as it grows at the end, so views taken of them, even of
    // short strings held inside the object, stay valid.
    const std::string_view stored = m_names.emplace_back(name);
    // The key of m_ids is a view, so for a new name this string is moved into m_names before it is
    // viewed; a view of the local would dangle on return.
    std::string upper(name);
    for (char& c : upper)
        c = Upper(c);
    // A name met before in any case keeps its first key.
    if (const auto found = m_ids.find(upper); found != m_ids.end())
        found->second = id;
    else
        m_ids.emplace(m_names.emplace_back(std::move(upper)), id);
    // FindFunctionID reads one-character names from this array alone and never from m_ids, so they
    // have to be entered here too. "N" puts 901 at 'N', where "n" finds it as well.
    if (name.size() == 1)
        m_oneCharacterIds[static_cast<unsigned char>(Upper(name[0]))] = id;
    // Gaps between the bands fill with empty views: going from 16 to 100 grows the table from 17
    // to 101 slots, and 17 to 99 name nothing.
    if (m_namesById.size() <= id)
        m_namesById.resize(size_t{id} + 1);
    // The spelling is kept as given, not upper-cased. In the table "STDEV.P" follows its prefixed
    // form and becomes the name of 319, while 322 ends up as "_xlfn.VAR.P".
    m_namesById[id] = stored;
    if (m_handlers.size() <= id)
        m_handlers.resize(size_t{id} + 1, nullptr);
    // Overwrites even with nullptr, so an alias registered after a handler was bound must pass
    // that handler again or the number loses it.
    m_handlers[id] = handler;
    return id;
}

uint16_t CRegistry::FindFunctionID(std::string_view name) const
{
    if (name.size() == 1)
        return m_oneCharacterIds[static_cast<unsigned char>(Upper(name[0]))];
    // Upper-cased in place on the stack: names are short.
    char buffer[64];
    // Declared outside the branch because upper may point into it until the search below is done.
    std::string longer;
    char* upper = buffer;
    if (name.size() > sizeof buffer) {
        longer.resize(name.size());
        upper = longer.data();
    }
    for (size_t i = 0; i < name.size(); ++i)
        upper[i] = Upper(name[i]);
    // The exact name is tried before any prefix is removed, so a prefixed name with a row of its
    // own is found directly. The view carries its length, so the buffer needs no terminator.
    if (const auto found = m_ids.find(std::string_view(upper, name.size())); found != m_ids.end())
        return found->second;
    // Books of the older format call the functions that format's table
    // lacks through "_xlfn."-prefixed names; they are the same functions.
    constexpr std::string_view prefix = "_xlfn.";
    // Both comparisons false means the first six characters match in any case. "_xlfn.SUM" is then
    // looked up again as "SUM" and gives 237. Each round shortens the name by six, so the
    // recursion ends.
    if (name.size() > prefix.size() + 1 && !NoCaseLess{}(name.substr(0, prefix.size()), prefix) &&
        !NoCaseLess{}(prefix, name.substr(0, prefix.size())))
        return FindFunctionID(name.substr(prefix.size()));
    return uint16_t{0xFFFF};
}

std::string_view CRegistry::NameById(uint16_t id) const
{
    // The view points into the registry's own storage and must not outlive it.
    return id < m_namesById.size() ? m_namesById[id] : std::string_view{};
}

// The interpreter asks this before each built-in call and gives the name error when it is false,
// so a known name without a handler ends like an unknown one.
bool CRegistry::HasHandler(uint16_t id) const { return id < m_handlers.size() && m_handlers[id] != nullptr; }

void CRegistry::CallById(uint16_t id, CCallContext& context) const
{
    // When nothing is called the context's result is left untouched, so a caller that needs an
    // error there has to test HasHandler itself.
    if (id != 0xFFFF && HasHandler(id))
        m_handlers[id](context);
}

} // namespace FunctionFactory
