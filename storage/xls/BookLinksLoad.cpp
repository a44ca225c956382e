// The book's external links and defined names from the globals substream.

#include "storage/xls/BookLinksLoad.h"

#include "foundation/Console.h"
#include "foundation/SharedPtr.h"
#include "model/Book.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "storage/xls/FormulaBytes.h"
#include "storage/xls/FormulaText.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/LoadContext.h"
#include "workbook/LoadNotes.h"

#include <map>
#include <vector>

namespace Xls::Load {

namespace {

// What a name of another workbook refers to, from the one token of its
// definition: a cell or range of one of that book's sheets, or #REF!.
_st_ref DefinitionOf(const Structures::Ext::PtgItem* token)
{
    namespace Rgce = Structures::Rgce;
    const auto* cell = dynamic_cast<const Structures::Ext::PtgRef3D*>(token);
    const auto* area = dynamic_cast<const Structures::Ext::PtgArea3D*>(token);
    if (!cell && !area)
        return {};
    const auto* sheets = static_cast<const Structures::Ext::PtgItem3D*>(token);
    if (sheets->firstSheet >= 0xFFFE)
        return {};
    const std::uint16_t firstColumn = cell ? cell->loc.column : area->area.columnFirst;
    const std::uint16_t lastColumn = cell ? cell->loc.column : area->area.columnLast;
    _st_ref ref(sheets->firstSheet, cell ? cell->loc.row : area->area.rowFirst,
                cell ? cell->loc.row : area->area.rowLast, firstColumn & Rgce::ColumnMask,
                lastColumn & Rgce::ColumnMask);
    ref.SetFirstRowAbsolute(!(firstColumn & Rgce::RowRelative));
    ref.SetFirstColumnAbsolute(!(firstColumn & Rgce::ColumnRelative));
    ref.SetLastRowAbsolute(!(lastColumn & Rgce::RowRelative));
    ref.SetLastColumnAbsolute(!(lastColumn & Rgce::ColumnRelative));
    return ref;
}

// Whether a name's text, written into a formula's text, reads back as that
// one name wherever the formula stands: name characters only, spelled
// like no cell. A file may spell a name as anything ("C1+D1"), which the
// formula's text would read as references relative to its cell.
bool ReadsAsOneName(std::u16string_view text)
{
    if (text.empty() || (text.front() >= u'0' && text.front() <= u'9') || text.front() == u'.')
        return false;
    for (const char16_t c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
              c == u'\\' || c == u'.' || c == u'?' || c >= 0x80))
            return false;
    return !Spreadsheet::ReadsAsCellReference(text);
}

} // namespace

void ExternalLinks(CContext& context, const CSubstream& globals)
{
    using namespace Records::Ids;
    context.supBookLinks.assign(context.supBooks.size(), -1);
    const std::uint32_t first = globals.Find(SupBook);
    if (first == CSubstream::None)
        return;
    Spreadsheet::ExternalLinks::Links& links = context.book.GetExternalLinks();
    std::size_t supBookIndex = 0;
    for (std::uint32_t i = first; i < globals.Size(); ++i) {
        const Records::CRecord* record = globals.Item(i);
        if (record->id == ExternName || record->id == XCT || record->id == CRN || record->id == ExternSheet ||
            record->id == Continue)
            continue;
        const auto* supBook = Records::Cast<Records::CSupBook>(record);
        if (!supBook)
            break;
        const std::size_t position = supBookIndex++;
        if (supBook->IsAddin()) {
            auto addin = Spreadsheet::MakeShared<Spreadsheet::ExternalLinks::Addin>();
            for (const Records::CExternName* name : supBook->externNames)
                addin->names.push_back(name->name.Text());
            context.supBookLinks[position] = static_cast<int>(links.Count());
            links.Insert(addin);
        } else if (supBook->HasPath()) {
            auto link = Spreadsheet::MakeShared<Spreadsheet::ExternalLinks::Book>();
            link->path = supBook->virtPath.Text();
            for (const CXlString& sheet : supBook->rgst)
                link->sheetNames.push_back(sheet.Text());
            for (const Records::CExternName* name : supBook->externNames) {
                auto docName = Spreadsheet::MakeShared<Spreadsheet::ExternalLinks::DocName>();
                // The file counts the other book's sheets from 1, 0 for a
                // name of the whole book; the link counts from 0, 0xFFFF for
                // the whole book.
                docName->sheetId = name->itab == 0 ? 0xFFFFu : name->itab - 1u;
                docName->name = name->name.Text();
                docName->reference = DefinitionOf(name->token.Get());
                link->names.push_back(docName);
            }
            context.supBookLinks[position] = static_cast<int>(links.Count());
            links.Insert(link);
        }
    }
}

namespace {

// The identifiers of the book's own names a formula uses (PtgName, and
// PtgNameX through an entry of the book itself).
std::vector<std::uint32_t> NamesUsed(const Formulas::CFormulaBytes& formula, const CContext& context)
{
    std::vector<std::uint32_t> used;
    const auto* externSheet = Records::Cast<Records::CExternSheet>(context.externSheet);
    const std::uint8_t* p = formula.tokens;
    const std::uint8_t* const end = p + formula.tokenBytes;
    while (p < end) {
        const std::int32_t size = Formulas::TokenSize(p, end);
        if (size <= 0)
            break;
        const std::uint8_t base = *p >= 0x20 ? static_cast<std::uint8_t>((*p & 0x1F) | 0x20) : *p;
        const auto u16 = [](const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); };
        if (base == 0x23) {
            const std::uint32_t index = u16(p + 1) | std::uint32_t{u16(p + 3)} << 16;
            const auto twin = context.nameTwins.find(index);
            used.push_back(twin != context.nameTwins.end() ? twin->second : index);
        } else if (base == 0x39 && externSheet && u16(p + 1) < externSheet->rgXTI.size()) {
            const auto* supBook =
                Records::Cast<Records::CSupBook>(context.SupBook(externSheet->rgXTI[u16(p + 1)].iSupBook));
            if (supBook && supBook->IsSelf())
                used.push_back(u16(p + 3) | std::uint32_t{u16(p + 5)} << 16);
        }
        p += size;
    }
    return used;
}

} // namespace

void DefinedNames(CContext& context, const CSubstream& globals)
{
    Spreadsheet::Book& book = context.book;
    struct Made {
        Spreadsheet::SharedPtr<Spreadsheet::DefinedName> name;
        const Records::CLbl* record;
    };
    std::vector<Made> made;
    // The book holds a plain "Print_Area" as the built-in name. Beside the
    // file's own built-in Print_Area of its scope (some converters write
    // both), the built-in one is what other readers print by, whichever
    // comes first: the plain one is not made, and formulas that used it
    // read the built-in one.
    const auto builtInText = [](const Records::CLbl& lbl) {
        const std::u16string text = lbl.name.Text();
        if (lbl.grbit & Records::CLbl::BuiltIn)
            return text.empty() ? std::u16string() : Records::BuiltInNameText(text[0]);
        return Spreadsheet::BuiltInNameText(text);
    };
    std::map<std::pair<std::uint16_t, std::u16string>, std::uint32_t> builtInLbls;
    std::uint32_t k = 0;
    for (const Records::Ptr& held : globals.All())
        if (const auto* lbl = Records::Cast<Records::CLbl>(held.Get()); lbl && ++k <= 0xFFFF)
            if (lbl->grbit & Records::CLbl::BuiltIn)
                if (std::u16string text = builtInText(*lbl); !text.empty())
                    builtInLbls.try_emplace({lbl->itab, std::move(text)}, k);
    // The k-th Lbl record has identifier k: formulas name it by that number,
    // whether or not it is kept.
    k = 0;
    for (const Records::Ptr& held : globals.All()) {
        const auto* lbl = Records::Cast<Records::CLbl>(held.Get());
        if (!lbl || ++k > 0xFFFF)
            continue;
        if (!(lbl->grbit & Records::CLbl::BuiltIn))
            if (std::u16string text = builtInText(*lbl); !text.empty())
                if (const auto twin = builtInLbls.find({lbl->itab, text}); twin != builtInLbls.end()) {
                    context.nameTwins[k] = twin->second;
                    book.GetConsole().WriteLine(u"Name '" + lbl->name.Text() +
                                                u"' is defined twice; the built-in one is used");
                    WbLib::NoteLoadLoss(book,
                                        u"Names spelled as a built-in name beside it, of which the built-in one is used",
                                        lbl->name.Text());
                    continue;
                }
        // Spent before the name is made, by its weight and its name's
        // characters (its formula's text when it is written): a book of
        // millions of names is refused as one of millions of cells is.
        context.budget.Spend(WbLib::LoadKind::Names, 1);
        context.budget.SpendChars(WbLib::LoadKind::Formulas, lbl->name.count);
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            Spreadsheet::Factory::Current().CreateDefinedName(static_cast<std::uint16_t>(k)));
        const std::u16string text = lbl->name.Text();
        if (lbl->grbit & Records::CLbl::BuiltIn)
            name->SetName(text.empty() ? std::u16string() : Records::BuiltInNameText(text[0]));
        else
            name->SetName(text);
        if (!ReadsAsOneName(name->Name()))
            context.namesReadAlone = false;
        const std::uint16_t g = lbl->grbit;
        name->hidden = g & Records::CLbl::Hidden;
        name->function = g & Records::CLbl::Function;
        name->vbaProcedure = g & Records::CLbl::VbaProcedure;
        name->macro = g & Records::CLbl::Macro;
        name->calculatedExpression = g & Records::CLbl::CalcExpression;
        name->builtIn = g & Records::CLbl::BuiltIn;
        name->functionGroup = static_cast<std::uint8_t>((g & Records::CLbl::GroupMask) >> Records::CLbl::GroupShift);
        name->published = g & Records::CLbl::Published;
        name->workbookParameter = g & Records::CLbl::WorkbookParameter;
        if (lbl->itab == 0) {
            book.GetNames().Add(name);
        } else if (lbl->itab <= context.sheets.size() && context.sheets[lbl->itab - 1]) {
            context.sheets[lbl->itab - 1]->GetNames().Add(name);
        } else {
            // A macro sheet's name, or a sheet number past the list: dropped.
            continue;
        }
        made.push_back({name, lbl});
    }
    // Every name exists before any formula is compiled, so names may refer
    // to later ones. A name over several sheets is kept uncomputed, and so
    // is every name whose formula uses a kept one, however far down the
    // chain: the book would give them the first sheet's value.
    std::vector<std::u16string> texts(made.size());
    std::vector<bool> kept(made.size(), false);
    std::map<std::uint32_t, std::vector<std::size_t>> usedBy;
    std::vector<std::size_t> pending;
    std::map<std::uint32_t, std::size_t> byIdentifier;
    for (std::size_t i = 0; i < made.size(); ++i)
        byIdentifier[made[i].name->Identifier()] = i;
    Formulas::CFormulaBuffer buffer;
    Formulas::CTextWriter writer;
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Made& entry = made[i];
        if (entry.record->truncated || entry.record->formula.rgce.empty())
            continue;
        const Formulas::CFormulaBytes bytes = buffer.Of(entry.record->formula);
        const std::uint16_t itab = entry.record->itab;
        context.nameSheet = itab == 0 ? _st_ref::NoSheet
                                      : static_cast<std::uint16_t>(context.sheets[itab - 1u]->SheetIndex());
        const std::u16string* text = writer.Write(bytes, _st_ref::MakeName(entry.name->Identifier()), context);
        context.nameSheet = _st_ref::NoSheet;
        if (text) {
            context.budget.SpendChars(WbLib::LoadKind::Formulas, text->size());
            texts[i] = *text;
        }
        if (writer.Uncompiled() && !texts[i].empty()) {
            kept[i] = true;
            pending.push_back(i);
        }
        for (const std::uint32_t used : NamesUsed(bytes, context))
            usedBy[used].push_back(i);
    }
    while (!pending.empty()) {
        const std::size_t at = pending.back();
        pending.pop_back();
        const auto users = usedBy.find(made[at].name->Identifier());
        if (users == usedBy.end())
            continue;
        for (const std::size_t user : users->second)
            if (!kept[user] && !texts[user].empty()) {
                kept[user] = true;
                pending.push_back(user);
            }
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Made& entry = made[i];
        if (texts[i].empty())
            continue;
        if (kept[i]) {
            entry.name->SetUnreadFormula(std::move(texts[i]));
            continue;
        }
        try {
            entry.name->SetFormula(texts[i]);
        } catch (const Spreadsheet::Exception& refused) {
            book.GetConsole().WriteLine(refused.Message());
            WbLib::NoteLoadLoss(book, u"Formulas of names the book refused, left out", entry.name->Name());
        }
    }
}

} // namespace Xls::Load
