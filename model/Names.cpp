/*
 * Keeps a scope's names in two maps that must agree: the owning one by identifier, and a text
 * index from upper-case text to identifier. Adding, removing and renaming change both together,
 * and a held name passes its own renaming and its modified state up through its owner pointer.
 * Built-in names are brought to one prefixed spelling before they are indexed, and look-ups
 * convert their text in the same way. The rest decides whether a text may be a name, chiefly by
 * parsing it as an A1 or R1C1 reference.
 */
#include "model/Names.h"

#include <algorithm>

#include "foundation/CharCase.h"
#include "model/BookEvents.h"
#include "model/BookServices.h"

#include <algorithm>

namespace Spreadsheet {

// The book is reached through the collection, so the result is null for a name in no collection
// and after the collection has left its book.
const Book* DefinedName::GetBook() const { return m_owner ? m_owner->GetBook() : nullptr; }

Book* DefinedName::GetBook() { return m_owner ? m_owner->GetBook() : nullptr; }

void DefinedName::SetName(const std::u16string& name)
{
    // A held name must go through its collection, whose index is keyed by the old text. A free
    // name just takes the text; a built-in spelling is then recognized when the name is added.
    if (m_owner)
        m_owner->Rename(*this, name);
    else
        m_name = name;
}

const std::vector<std::u16string_view>& BuiltInNames()
{
    // A name's position is its code, so the order must stay: Print_Area is 6 and Print_Titles is
    // 7.
    static const std::vector<std::u16string_view> names = {
        u"Consolidate_Area", u"Auto_Open", u"Auto_Close",    u"Extract",         u"Database",
        u"Criteria",         u"Print_Area", u"Print_Titles", u"Recorder",        u"Data_Form",
        u"Auto_Activate",    u"Auto_Deactivate", u"Sheet_Title", u"_FilterDatabase",
    };
    return names;
}

std::u16string BuiltInNameText(std::u16string_view text)
{
    // The prefix is cut only when something follows it. "_XLNM.print_area" is cut to "print_area",
    // matches the list and comes back as "_xlnm.Print_Area".
    if (text.size() > BuiltInNamePrefix.size() &&
        Utils::EqualsNoCase(text.substr(0, BuiltInNamePrefix.size()), BuiltInNamePrefix))
        text.remove_prefix(BuiltInNamePrefix.size());
    for (const std::u16string_view name : BuiltInNames())
        if (Utils::EqualsNoCase(name, text))
            return std::u16string(BuiltInNamePrefix) + std::u16string(name);
    return {};
}

namespace {

// The key of the text index: a built-in name's text is looked up as the
// book holds it.
std::u16string TextKey(std::u16string_view text)
{
    // "print_area" becomes "_XLNM.PRINT_AREA", the key under which IndexText files the prefixed
    // text of a held name.
    const std::u16string builtIn = BuiltInNameText(text);
    return Utils::ToUpper(builtIn.empty() ? text : std::u16string_view(builtIn));
}

} // namespace

void DefinedName::SetValue(const _st_variant& value)
{
    if (!(value == m_value))
        m_value = value;
}

void DefinedName::SetConstant(const _st_variant& value)
{
    if (value == m_value)
        return;
    m_value = value;
    SetModified(true);
}

void DefinedName::SetHidden(bool on)
{
    if (on == hidden)
        return;
    hidden = on;
    SetModified(true);
}

void DefinedName::OnModified()
{
    if (IsModified() && m_owner)
        m_owner->MarkBookModified();
}

namespace {

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Reads an optional number at the position, within 1..limit; false when
// digits run past it or the number is out of range. No digits is a number
// when allowed.
bool ReadNumber(std::u16string_view text, size_t& at, std::int64_t limit, bool optional)
{
    const size_t start = at;
    std::int64_t value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        // Checking the limit after each digit stops a long run of digits before the value can
        // overflow. Leading zeros pass, but a value of 0 fails the final test.
        value = value * 10 + (text[at] - u'0');
        if (value > limit)
            return false;
        ++at;
    }
    return at == start ? optional : value >= 1;
}

bool ReadsAsA1(std::u16string_view text, std::int64_t columns = 16384, std::int64_t rows = 1048576)
{
    size_t at = 0;
    if (at < text.size() && text[at] == u'$')
        ++at;
    // Letters count in base 26 with A as 1: "XFD" gives 24, then 24*26+6 = 630, then 630*26+4 =
    // 16384, the last column. The loop stops after three letters, so a fourth is left where a
    // digit must stand and the text is refused.
    std::int64_t column = 0;
    const size_t letters = at;
    while (at < text.size() && IsLetter(text[at]) && at - letters < 3)
        column = column * 26 + (Upper(text[at++]) - u'A' + 1);
    if (at == letters || column > columns)
        return false;
    if (at < text.size() && text[at] == u'$')
        ++at;
    return at < text.size() && ReadNumber(text, at, rows, false) && at == text.size();
}

bool ReadsAsR1C1(std::u16string_view text, std::int64_t columns = 16384, std::int64_t rows = 1048576)
{
    size_t at = 0;
    // Either part may be missing, and either may lack its number, so "R", "C", "RC" and "R2C3" all
    // pass. This flag refuses the empty text, which would otherwise count as read to its end.
    bool any = false;
    if (at < text.size() && Upper(text[at]) == u'R') {
        ++at;
        any = true;
        if (!ReadNumber(text, at, rows, true))
            return false;
    }
    if (at < text.size() && Upper(text[at]) == u'C') {
        ++at;
        any = true;
        if (!ReadNumber(text, at, columns, true))
            return false;
    }
    return any && at == text.size();
}

} // namespace

bool ReadsAsCellReference(std::u16string_view text) { return ReadsAsA1(text) || ReadsAsR1C1(text); }

bool ReadsAsCellOfSmallGrid(std::u16string_view text)
{
    // "TAX1" lies in column 20*676+1*26+24 = 13570: a cell of the large grid, but past column 256
    // and so not one here.
    return ReadsAsA1(text, 256, 65536) || ReadsAsR1C1(text, 256, 65536);
}

std::u16string DefinedNameProblem(std::u16string_view text)
{
    const std::u16string quoted = u"'" + std::u16string(text) + u"'";
    // The empty text must be answered first, because front() needs at least one character.
    if (text.empty())
        return u"A name cannot be empty";
    if (text.front() == u'#')
        return u"The name " + quoted + u" is not valid: it starts like an error value";
    if (ReadsAsCellReference(text))
        return u"The name " + quoted + u" is not valid: it reads as a cell reference";
    return {};
}

Names::~Names()
{
    // Names are shared and may outlive the collection, so their back pointers are cleared. One
    // that has since joined another collection keeps its new owner.
    for (auto& entry : m_names)
        if (entry.second && entry.second->m_owner == this)
            entry.second->m_owner = nullptr;
}

const Book* Names::GetBook() const { return m_book ? m_book->AsBook() : nullptr; }

Book* Names::GetBook() { return m_book ? m_book->AsBook() : nullptr; }

DefinedName* Names::ItemById(std::uint16_t identifier) const
{
    auto it = m_names.find(identifier);
    return it == m_names.end() ? nullptr : it->second.Get();
}

DefinedName* Names::Find(std::u16string_view text) const
{
    const auto [first, last] = m_byText.equal_range(TextKey(text));
    DefinedName* found = nullptr;
    // Equal keys stand in the order they were inserted, not by identifier, so the whole run is
    // searched for the lowest one.
    for (auto it = first; it != last; ++it)
        if (DefinedName* held = ItemById(it->second); held && (!found || held->Identifier() < found->Identifier()))
            found = held;
    return found;
}

std::vector<DefinedName*> Names::AllNamed(std::u16string_view text) const
{
    std::vector<DefinedName*> found;
    const auto [first, last] = m_byText.equal_range(TextKey(text));
    for (auto it = first; it != last; ++it)
        if (DefinedName* held = ItemById(it->second))
            found.push_back(held);
    std::sort(found.begin(), found.end(),
              [](const DefinedName* a, const DefinedName* b) { return a->Identifier() < b->Identifier(); });
    return found;
}

void Names::IndexText(const DefinedName& name)
{
    m_byText.emplace(Utils::ToUpper(name.Name()), name.Identifier());
}

void Names::UnindexText(const DefinedName& name)
{
    // Several names may share a text, so the entry is picked by identifier too. The key comes from
    // the name's present text, so this must run before that text changes.
    const auto [first, last] = m_byText.equal_range(Utils::ToUpper(name.Name()));
    for (auto it = first; it != last; ++it)
        if (it->second == name.Identifier()) {
            m_byText.erase(it);
            return;
        }
}

void Names::Rename(DefinedName& name, const std::u16string& text)
{
    const auto held = m_names.find(name.Identifier());
    // The index is touched only when the slot holds this very object, not another one with the
    // same identifier.
    const bool indexed = held != m_names.end() && held->second.Get() == &name;
    if (indexed)
        UnindexText(name);
    // A name renamed away from a built-in name's text is a user's name: the
    // flag left on would make the .xls save write its record as a built-in
    // one, whose text readers take for a code, and drop it when it has no
    // formula.
    const bool wasBuiltIn = !BuiltInNameText(name.m_name).empty();
    const bool changed = name.m_name != text;
    name.m_name = text;
    if (!TakeBuiltInText(name) && wasBuiltIn)
        name.builtIn = false;
    if (indexed)
        IndexText(name);
    if (changed && indexed)
        name.SetModified(true);
}

bool Names::TakeBuiltInText(DefinedName& name)
{
    std::u16string builtIn = BuiltInNameText(name.m_name);
    if (builtIn.empty())
        return false;
    name.m_name = std::move(builtIn);
    name.builtIn = true;
    return true;
}

void Names::Add(SharedPtr<DefinedName> name)
{
    if (!name)
        return;
    // The name let go for this one is announced gone while it is alive,
    // as any removal is: whoever holds it by pointer forgets it.
    if (const auto held = m_names.find(name->Identifier());
        held != m_names.end() && held->second && held->second.Get() != name.Get())
        Remove(name->Identifier());
    name->m_owner = this;
    // Must come before IndexText, so that the key is made from the prefixed text.
    TakeBuiltInText(*name);
    SharedPtr<DefinedName>& slot = m_names[name->Identifier()];
    // A filled slot here means the same object is being added again, since a different one was
    // removed above. Dropping its entry keeps the index from listing it twice.
    if (slot)
        UnindexText(*slot);
    slot = name;
    IndexText(*name);
    FireEvent(Object_Event<DefinedName>(name.Get(), EventTypes::Names_NameAdded));
}

void Names::Remove(std::uint16_t identifier)
{
    auto it = m_names.find(identifier);
    if (it == m_names.end())
        return;
    // This reference keeps the name alive past the erase. Receivers of the event can no longer
    // find it by identifier, but it still has its owner and so can reach the book.
    const SharedPtr<DefinedName> held = it->second;
    UnindexText(*held);
    m_names.erase(it);
    FireEvent(Object_Event<DefinedName>(held.Get(), EventTypes::Names_NameRemoved));
    // Leaves the owner alone if the name has been given to another collection by now.
    if (held->m_owner == this)
        held->m_owner = nullptr;
}

void Names::MarkBookModified()
{
    if (m_book)
        m_book->MarkModified();
}

void Names::ClearModified()
{
    Object::SetModified(false);
    for (auto& entry : m_names)
        entry.second->Object::SetModified(false);
}

} // namespace Spreadsheet
