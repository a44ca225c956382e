/*
 * Gives VBA its view of defined names and hyperlinks. Names.Add picks the collection a name
 * belongs to, turns a placeholder into a real name or makes a new one, and then sends the value
 * through the Name object's own SetProperty, so adding a name and assigning to it follow one path.
 * That path splits into formulas, which are stored as text, and constants, which also make the
 * formulas reading the name recalculate. Hyperlinks are held as cell positions and looked up again
 * when followed. Members return true once handled, even after raising an error.
 */
#include "vba/objects/Names.h"

#include "vba/objects/Range.h"

#include "vba/ValueReaders.h"

#include "formula/SerialDate.h"
#include "formula/TextValue.h"
#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "workbook/BookImpl.h"
#include "workbook/FormulaOwners.h"

#include <cmath>

namespace VBE {

namespace names_detail {

bool NamesMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

template <class T>
const void* CastToVbObject(const T* object, unsigned typeId)
{
    // CVbObject is not the first base, so its address can differ from the object's. The
    // static_cast from the full type adjusts the pointer before it turns into void*; a caller
    // casting the void* back to CVbObject relies on that.
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(object) : nullptr;
}

// A name held only because a formula used its text before it was defined
// (it reads #NAME?) is no definition: adding the name takes its place.
bool IsDefined(const Spreadsheet::DefinedName* name)
{
    // A null name is not defined, and a name of a class without the placeholder layer is taken as
    // defined.
    const auto* layered = dynamic_cast<const WbLib::CName<Spreadsheet::DefinedName>*>(name);
    return name && !(layered && layered->IsPlaceholder());
}

// A constant given to a name: the formulas that read the name read it at
// once, as they read a formula given to it.
void SetConstant(Spreadsheet::DefinedName& name, const _st_variant& value)
{
    // The value has to be in place before the readers are rejoined and recalculated, or they would
    // compute with the old one. Without a workbook implementation behind the name, the value is
    // stored and nothing is recalculated.
    name.SetConstant(value);
    if (WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(name.GetBook())) {
        // What reads only the name's reference (ROWS, OFFSET) reads no cell
        // the value could mark.
        impl->RejoinNameReaders({name.Identifier()});
        impl->RecalculateRange(_st_ref::MakeName(name.Identifier()), false);
    }
}

_st_variant NameObject(Spreadsheet::DefinedName& name)
{
    _st_variant value;
    // The object is new and has no other holder, so false is passed; Add passes true for an object
    // that its own shared pointer still holds.
    value.SetObject(new CName(name), false);
    return value;
}

// A print area or print titles added to the book's names with a reference
// to one of its sheets belongs to that sheet, as printing and every file
// format read it: the collection the name goes to. Any other name stays in
// the collection it was added to.
Spreadsheet::Names& NamesOfItsSheet(Spreadsheet::Names& names, const std::u16string& text, _st_variant* refersTo)
{
    Spreadsheet::Book* book = names.GetBook();
    const std::u16string builtIn = Spreadsheet::BuiltInNameText(text);
    const bool sheetBound = Utils::EqualsNoCase(builtIn, u"_xlnm.Print_Area") ||
                            Utils::EqualsNoCase(builtIn, u"_xlnm.Print_Titles");
    // Only names added to the book's own collection are moved: a name added through a sheet's
    // Names stays with that sheet, even if it refers to another one.
    if (!book || !refersTo || !sheetBound || &names != &book->GetNames())
        return names;
    const _st_variant read = ResolveValue(refersTo, true);
    // A reference text needs the equals sign and at least one character after it, so "=" alone, an
    // empty text and a number all leave the name where it was added.
    if (!read.IsString() || read.GetString().size() < 2 || read.GetString().front() != u'=')
        return names;
    // When several areas are listed, the first alone decides the sheet.
    const std::vector<std::u16string> pieces = WbLib::SplitReferenceList(read.GetString().substr(1));
    const _st_ref reference = pieces.empty() ? _st_ref() : book->ResolveReference(pieces.front());
    // A reference that names no sheet, or one whose sheet is not found, falls back to the original
    // collection.
    Spreadsheet::Sheet* sheet =
        reference.IsArea() && reference.sheet != _st_ref::NoSheet ? book->GetSheets().Item(reference.sheet) : nullptr;
    return sheet ? sheet->GetNames() : names;
}

} // namespace names_detail

using namespace names_detail;

// ---- Names

const void* CNames::Cast(unsigned typeId) const { return CastToVbObject(this, typeId); }
// The object is not const here, so the const that the shared helper adds can be taken off again.
void* CNames::Cast(unsigned typeId) { return const_cast<void*>(CastToVbObject(this, typeId)); }

bool CNames::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    result.Clear();
    if (NamesMemberIs(name, u"Add")) {
        // The order of this list fixes the slot numbers used below: 0 is the name, 1 the reference
        // and 2 the visibility. A new argument name put in front of these would shift them.
        static const std::vector<std::u16string> names{
            u"name",         u"refersto",      u"visible",       u"macrotype",      u"shortcutkey",     u"category",
            u"namelocal",    u"referstolocal", u"categorylocal", u"referstor1c1",   u"referstor1c1local"};
        std::vector<_st_variant*> slots;
        arguments.MapByName(names, slots);
        if (!slots[0])
            return RaiseMemberError(u"Names::Add: Name required"), true;
        const std::u16string text = TextOf(slots[0]);
        Spreadsheet::Names& target = NamesOfItsSheet(*m_names, text, slots[1]);
        // The search runs in the target collection, not in the one Add was called on, so a print
        // area bound for a sheet is compared with that sheet's names.
        Spreadsheet::DefinedName* held = target.Find(text);
        if (IsDefined(held))
            return RaiseMemberError(u"Names::Add: Name'" + text + u"' already exists."), true;
        Spreadsheet::Book* book = target.GetBook();
        if (!book)
            return true;
        Spreadsheet::SharedPtr<Spreadsheet::DefinedName> created;
        // Past the check above, held is either null or a placeholder, and the cast of null gives
        // null. Only a placeholder in the book's own names is defined in place; in a sheet's
        // collection a new name is made.
        auto* placeholder = dynamic_cast<WbLib::CName<Spreadsheet::DefinedName>*>(held);
        if (placeholder && &target == &book->GetNames()) {
            // Every formula that used the text reads the placeholder: it
            // becomes the book's name, with no formula rewritten.
            placeholder->DefineInPlace(text);
            created = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>(held);
        } else {
            // A name from the factory is adopted, as nobody else holds it yet, while the
            // placeholder above is already held by its collection and is shared. The new name gets
            // its text before it joins the collection.
            created = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
                Spreadsheet::Application::Instance().GetFactory().CreateDefinedName(book->NewNameId()));
            created->SetName(text);
            target.Add(created);
        }
        // Going through the Name object gives formulas, dates and typed texts the same treatment
        // as a later assignment to RefersTo. An argument left out leaves its property alone.
        auto object = Spreadsheet::SharedPtr<CName>::Adopt(new CName(*created));
        if (slots[1])
            object->SetProperty(u"RefersTo", ResolveValue(slots[1], true));
        if (slots[2])
            object->SetProperty(u"Visible", ResolveValue(slots[2], true));
        result.SetObject(object.Get(), true);
        return true;
    }
    if (NamesMemberIs(name, u"Item")) {
        if (arguments.Count() != 1)
            return RaiseMemberError(u"Names::Item: Invalid number of arguments"), true;
        const _st_variant value = ResolveValue(arguments.Value(0), true);
        Spreadsheet::DefinedName* found = nullptr;
        if (value.IsNumber()) {
            // The fraction is cut before the test, so 1.8 reads the first name. The negated range
            // also refuses NaN.
            const double index = std::trunc(value.ToDouble());
            if (!(index >= 1 && index <= static_cast<double>(m_names->Count())))
                return RaiseMemberError(u"Names::Item: Invalid index"), true;
            // The items offer no indexing here, so the iterator walks from the start: index 3
            // steps forward twice. Positions follow the collection's own order and can shift when
            // names are added or removed.
            auto at = m_names->Items().begin();
            std::advance(at, static_cast<std::ptrdiff_t>(index) - 1);
            found = at->second.Get();
        } else if (value.IsString()) {
            found = m_names->Find(value.GetString());
        } else {
            return RaiseMemberError(u"Names::Item: Invalid argument"), true;
        }
        // Covers both a text that matches no name and a numbered entry that holds null.
        if (!found)
            return RaiseMemberError(u"Book::Names: Invalid index"), true;
        result = NameObject(*found);
        return true;
    }
    return false;
}

std::unique_ptr<Enumerator::CObject> CNames::Enumerator()
{
    // Walks over a copy of the list, so a loop body that adds or deletes names cannot invalidate
    // an iterator. The shared pointers keep a deleted name alive until the walk is gone, which
    // lets Next ask for its owner.
    class CNameWalk : public Enumerator::CObject {
    public:
        explicit CNameWalk(const Spreadsheet::Names& names)
        {
            for (const auto& entry : names.Items())
                if (entry.second)
                    m_names.push_back(entry.second);
        }
        bool Next(_st_variant& element) override
        {
            // A name the body has deleted since has no owner: passed over.
            while (m_next < m_names.size()) {
                // The position moves on before the owner is checked, so a name passed over is not
                // met again.
                Spreadsheet::DefinedName& name = *m_names[m_next++];
                if (!name.Owner())
                    continue;
                element = NameObject(name);
                return true;
            }
            return false;
        }
        // Starts again over the same copied list; names added since the walk was made do not
        // appear.
        void Reset() override { m_next = 0; }

    private:
        std::vector<Spreadsheet::SharedPtr<Spreadsheet::DefinedName>> m_names;
        std::size_t m_next = 0;
    };
    return std::make_unique<CNameWalk>(*m_names);
}

// ---- Name

CNames::CNames(Spreadsheet::Names& names) : m_names(&names), m_home(names.GetBook()) {}

CName::CName(Spreadsheet::DefinedName& name) : m_name(&name), m_home(name.GetBook()) {}

const void* CName::Cast(unsigned typeId) const { return CastToVbObject(this, typeId); }
void* CName::Cast(unsigned typeId) { return const_cast<void*>(CastToVbObject(this, typeId)); }

bool CName::Invoke(const std::u16string& name, const CArguments&, _st_variant& result)
{
    result.Clear();
    if (!NamesMemberIs(name, u"Delete"))
        return false;
    // A name already taken out of its collection has no owner, so a second Delete does nothing and
    // still counts as handled.
    if (Spreadsheet::Names* owner = m_name->Owner())
        owner->Remove(m_name->Identifier());
    return true;
}

bool CName::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (NamesMemberIs(name, u"RefersTo") || NamesMemberIs(name, u"Value")) {
        const Spreadsheet::Book* book = m_name->GetBook();
        // A constant has no formula text to return, so one is built from its value: a name holding
        // 5 reads as "=5". The same form serves a name that no longer has a book to ask.
        if (m_name->FormulaIndex() == Spreadsheet::DefinedName::NoFormula || !book)
            result = u"=" + m_name->Value().ToString();
        else
            result = book->NameFormulaText(*m_name);
        return true;
    }
    if (NamesMemberIs(name, u"Name")) {
        result = m_name->Name();
        return true;
    }
    if (NamesMemberIs(name, u"Visible")) {
        // The model stores the opposite flag, so it is turned round here and again in SetProperty.
        result = !m_name->hidden;
        return true;
    }
    return CVbObject::GetProperty(name, result);
}

bool CName::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (NamesMemberIs(name, u"RefersTo") || NamesMemberIs(name, u"Value")) {
        const _st_variant read = ResolveValue(&value, true);
        // Only a text that begins with an equals sign is a formula; the length is checked first
        // because front() needs a character.
        const bool formula = read.IsString() && !read.GetString().empty() && read.GetString().front() == u'=';
        // A constant replaces the formula: else RefersTo would go on reading it.
        if (!formula && m_name->FormulaIndex() != Spreadsheet::DefinedName::NoFormula)
            m_name->SetFormula(std::u16string());
        const Spreadsheet::Book* book = m_name->GetBook();
        const double dateOffset = Utils::DateSystemOffset(book && book->UsesDate1904());
        if (!read.IsString()) {
            // A VBA date becomes a serial of the book's date system, as in a cell.
            SetConstant(*m_name, read.Type() == VariantType::Date ? _st_variant(read.ToDouble() - dateOffset) : read);
            return true;
        }
        const std::u16string text(read.GetString());
        // A formula text is set as written: VBA has already made its
        // doubled quotes single.
        if (!text.empty() && text.front() == u'=') {
            m_name->SetFormula(text);
            return true;
        }
        // Other text is parsed as if typed, so a numeric text can become a number. The format that
        // parsing may suggest is not passed on to the name.
        _st_variant typed;
        std::uint16_t format = 0xFFFF;
        Utils::ParseValue(typed, text, format, dateOffset);
        SetConstant(*m_name, typed);
        return true;
    }
    // A member that is not known here is accepted and changes nothing.
    if (NamesMemberIs(name, u"Visible"))
        m_name->SetHidden(!ResolveValue(&value, true).ToBool());
    return true;
}

// ---- Hyperlinks

CHyperlinks::CHyperlinks(Spreadsheet::Datasheet& sheet, const Spreadsheet::RangeList* filter)
    : m_sheet(&sheet), m_home(sheet.GetBook())
{
    // Entries without a cell or a link are left out, so they take no position in Item and do not
    // count.
    for (const auto& entry : sheet.GetHyperlinks().Items()) {
        if (!entry.first || !entry.second)
            continue;
        const _st_point cell(entry.first->RowIndex(), entry.first->ColumnIndex());
        // No filter lists every link, while a filter for another sheet or with no areas lists
        // none. Each cell is tested once as a whole, so a link inside two overlapping areas is
        // still listed once.
        bool listed = !filter;
        if (filter && filter->sheet == sheet.SheetIndex())
            for (const _st_range& area : filter->ranges)
                listed = listed || area.Contains(cell);
        if (listed)
            m_cells.push_back(cell);
    }
}

const void* CHyperlinks::Cast(unsigned typeId) const { return CastToVbObject(this, typeId); }
void* CHyperlinks::Cast(unsigned typeId) { return const_cast<void*>(CastToVbObject(this, typeId)); }

bool CHyperlinks::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    result.Clear();
    if (!NamesMemberIs(name, u"Item"))
        return false;
    if (arguments.Count() != 1)
        return RaiseMemberError(u"Hyperlink::Item: Wrong number of arguments"), true;
    const _st_variant value = ResolveValue(arguments.Value(0), true);
    if (!value.IsNumber())
        return RaiseMemberError(u"Hyperlink::Item: Invalid type"), true;
    const double index = std::trunc(value.ToDouble());
    if (!(index >= 1 && index <= static_cast<double>(m_cells.size())))
        return RaiseMemberError(u"Hyperlink::Item: Invalid index"), true;
    // A new object is made at each call, so reading the same item twice gives two objects for one
    // cell.
    result.SetObject(new CHyperlink(*m_sheet, m_cells[static_cast<std::size_t>(index) - 1]), false);
    return true;
}

bool CHyperlinks::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (NamesMemberIs(name, u"Count")) {
        // Counts the cells gathered when the collection was made, so links added or removed since
        // do not change it.
        result = static_cast<double>(m_cells.size());
        return true;
    }
    return CVbObject::GetProperty(name, result);
}

CHyperlink::CHyperlink(Spreadsheet::Datasheet& sheet, const _st_point& cell)
    : m_sheet(&sheet), m_cell(cell), m_home(sheet.GetBook())
{
}

const void* CHyperlink::Cast(unsigned typeId) const { return CastToVbObject(this, typeId); }
void* CHyperlink::Cast(unsigned typeId) { return const_cast<void*>(CastToVbObject(this, typeId)); }

bool CHyperlink::Invoke(const std::u16string& name, const CArguments&, _st_variant& result)
{
    result.Clear();
    if (!NamesMemberIs(name, u"Follow"))
        return false;
    // The cell and its link are looked up at the moment of the call. If either has gone since the
    // collection was made, Follow does nothing and raises no error.
    const Spreadsheet::Cell* cell = m_sheet->FindCell(m_cell.row, m_cell.column);
    if (!cell)
        return true;
    if (const auto link = m_sheet->GetHyperlinks().Item(cell))
        link->FollowInBook();
    return true;
}

} // namespace VBE
