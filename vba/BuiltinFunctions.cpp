/*
 * Keeps three structures in step: a map from name to identifier, and two deques indexed by that
 * identifier, one for handlers and one for alias links. The constructor first registers all
 * standard names with empty slots, then lets each family of built-ins put its handlers in through
 * Implement. After that a caller looks a name up once with FindFunctionID and runs it by number
 * with CallById, which needs no further search by name.
 */
#include "vba/BuiltinFunctions.h"

#include "vba/Builtins.h"

#include "foundation/Assert.h"


namespace VBE {

CBuiltinFunctions& CBuiltinFunctions::Instance()
{
    static CBuiltinFunctions table;
    return table;
}

CBuiltinFunctions::CBuiltinFunctions()
{
    if (m_names.empty())
        RegisterAll();
}

CBuiltinFunctions::Handler& CBuiltinFunctions::Register(const std::u16string& name, Handler handler)
{
    // Taken before the push, so the identifier is the index the new slot is about to get.
    const auto id = static_cast<std::uint16_t>(m_handlers.size());
    m_handlers.push_back(handler);
    // Both deques must grow together, because Implement walks them with one index. A slot starts
    // as no alias; RegisterAll sets the link afterwards.
    m_aliasOf.push_back(InvalidId);
    m_names[name] = id;
    // A deque keeps references to its elements valid when it grows at the end, so the caller may
    // hold this one across later registrations.
    return m_handlers.back();
}

std::uint16_t CBuiltinFunctions::FindFunctionID(const std::u16string& name) const
{
    const auto found = m_names.find(name);
    return found == m_names.end() ? InvalidId : found->second;
}

void CBuiltinFunctions::Implement(const std::u16string& name, Handler handler)
{
    const std::uint16_t id = FindFunctionID(name);
    Utils::Assert(id != InvalidId, u"Implement: unknown function");
    m_handlers[id] = handler;
    // ASC has identifier 8, so implementing it also fills slots 9 and 10, ASCB and ASCW.
    // Implementing an alias by its own name changes just that slot, and has to come after its
    // original or this loop overwrites it.
    for (std::size_t slot = 0; slot < m_handlers.size(); ++slot)
        if (m_aliasOf[slot] == id)
            m_handlers[slot] = handler;
}

void CBuiltinFunctions::CallById(std::uint16_t id, const CArguments& arguments, _st_variant& result) const
{
    // Must come before the assertion, which InvalidId would trip as a number beyond the table.
    if (id == InvalidId)
        return;
    Utils::Assert(id < m_handlers.size(), u"Invalid function ID");
    if (Handler handler = m_handlers[id])
        handler(arguments, result);
}

// The names in registration order; an alias names the function whose
// handler it shares. Handlers are filled in by the modules that implement
// them; until then a slot answers nothing.
void CBuiltinFunctions::RegisterAll()
{
    struct Entry {
        const char16_t* name;
        const char16_t* aliasOf;
    };
    // Position here is the identifier, so an entry inserted in the middle shifts all those after
    // it; a new name at the end leaves the others as they are. An alias must stand after its
    // original.
    static const Entry entries[] = {
        {u"ABS", nullptr},         {u"ACTIVECELL", nullptr},   {u"ACTIVECHART", nullptr},
        {u"ACTIVESHAPE", nullptr}, {u"ACTIVESHEET", nullptr},  {u"ACTIVEWINDOW", nullptr},
        {u"ACTIVEWORKBOOK", nullptr}, {u"ARRAY", nullptr},     {u"ASC", nullptr},
        {u"ASCB", u"ASC"},         {u"ASCW", u"ASC"},          {u"ATN", nullptr},
        {u"CELLS", nullptr},       {u"COMMANDBARS", nullptr},  {u"CINT", nullptr},
        {u"CHOOSE", nullptr},      {u"CHR", nullptr},          {u"CHRB", u"CHR"},
        {u"CHRW", u"CHR"},         {u"COS", nullptr},          {u"COLUMNS", nullptr},
        {u"CREATEOBJECT", nullptr}, {u"CSTR", nullptr},        {u"CURDIR", nullptr},
        {u"CVERR", nullptr},       {u"DATE", nullptr},         {u"DATEADD", nullptr},
        {u"DATEDIFF", nullptr},    {u"DATESERIAL", nullptr},   {u"DAY", nullptr},
        {u"DOEVENTS", nullptr},    {u"DIR", nullptr},          {u"EOF", nullptr},
        {u"EXP", nullptr},         {u"FILECOPY", nullptr},     {u"FIX", nullptr},
        {u"FORMAT", nullptr},      {u"FREEFILE", nullptr},     {u"GETATTR", nullptr},
        {u"IIF", nullptr},         {u"ISARRAY", nullptr},      {u"ISEMPTY", nullptr},
        {u"ISERROR", nullptr},     {u"ISNULL", u"ISEMPTY"},    {u"ISNUMERIC", nullptr},
        {u"ISOBJECT", nullptr},    {u"INPUTBOX", nullptr},     {u"INSTR", nullptr},
        {u"INSTRREV", nullptr},    {u"INT", nullptr},          {u"LBOUND", nullptr},
        {u"LCASE", nullptr},       {u"LEFT", nullptr},         {u"LEN", nullptr},
        {u"LOAD", nullptr},        {u"LOG", nullptr},          {u"LTRIM", nullptr},
        {u"MID", nullptr},         {u"MIDB", u"MID"},          {u"MONTH", nullptr},
        {u"MSGBOX", nullptr},      {u"NOW", nullptr},          {u"RANGE", nullptr},
        {u"REPLACE", nullptr},     {u"RGB", nullptr},          {u"RIGHT", nullptr},
        {u"RND", nullptr},         {u"ROWS", nullptr},         {u"RTRIM", nullptr},
        {u"RUN", nullptr},         {u"SCREENUPDATING", nullptr}, {u"SELECTION", nullptr},
        {u"SGN", nullptr},         {u"SHEETS", nullptr},       {u"SIN", nullptr},
        {u"SPLIT", nullptr},       {u"SQR", nullptr},          {u"STR", nullptr},
        {u"STRCOMP", nullptr},     {u"STRCONV", nullptr},      {u"STRING", nullptr},
        {u"TAN", nullptr},         {u"TIME", nullptr},         {u"TIMEVALUE", nullptr},
        {u"TRIM", nullptr},        {u"TYPENAME", nullptr},     {u"UBOUND", nullptr},
        {u"UCASE", nullptr},       {u"UNION", nullptr},        {u"UNLOAD", nullptr},
        {u"VAL", nullptr},         {u"WORKSHEETFUNCTION", nullptr}, {u"WORKSHEETS", u"SHEETS"},
        {u"YEAR", nullptr},        {u"CLNG", nullptr},         {u"SPACE", nullptr},
        {u"KILL", nullptr},        {u"MKDIR", nullptr},        {u"RMDIR", nullptr},
        {u"FILELEN", nullptr},     {u"FILEDATETIME", nullptr}, {u"CHDIR", nullptr},
        {u"NAME AS", nullptr},
    };
    for (const Entry& entry : entries) {
        // Finds only names already registered. An alias placed ahead of its original would get
        // InvalidId here and so miss the handler that Implement later gives the original.
        const std::uint16_t original = entry.aliasOf ? FindFunctionID(entry.aliasOf) : InvalidId;
        Register(entry.name, HandlerOf(original));
        m_aliasOf.back() = original;
    }
    // These run after the loop because Implement asserts that the name is known and relies on the
    // alias links. They get the table as an argument since Instance is still constructing it, and
    // calling Instance again from here would re-enter the initialization of its static.
    ImplementTextBuiltins(*this);
    ImplementNumberBuiltins(*this);
    ImplementFormatBuiltin(*this);
    ImplementInteractionBuiltins(*this);
    ImplementWorkbookBuiltins(*this);
}

} // namespace VBE
