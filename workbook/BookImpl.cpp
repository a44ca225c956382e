#include "workbook/BookImpl.h"

#include "workbook/Cell.h"
#include "workbook/ConditionalFormatEngine.h"
#include "workbook/ConditionalFormatEval.h"

#include "workbook/Engine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/Guards.h"
#include "workbook/ReferenceParser.h"
#include "workbook/Tables.h"
#include "workbook/VbaEngine.h"

#include "formula/Compiler.h"
#include "formula/FunctionRegistry.h"

#include "foundation/Assert.h"
#include "foundation/Cast.h"
#include "foundation/CharCase.h"
#include "foundation/EventReceiver.h"
#include "foundation/ObjectEvent.h"
#include "foundation/SheetName.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/ConditionalFormatItems.h"
#include "model/Datasheet.h"
#include "model/ModelEventTypes.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

namespace WbLib {

namespace {

// The texts a formula may have used for a sheet's name before it existed:
// as the formula text writes it first ("Data!Far", "'My Data'!Far"), then
// with quotes that the sheet did not need ("'Data'!Far").
std::vector<std::u16string> QualifiedNameTexts(std::u16string_view sheetName, std::u16string_view name)
{
    std::u16string written;
    Spreadsheet::AppendSheetName(written, sheetName);
    std::vector<std::u16string> texts{written + u"!" + std::u16string(name)};
    if (written.front() != u'\'')
        texts.push_back(u"'" + written + u"'!" + std::u16string(name));
    return texts;
}

} // namespace

// Passes the events of one worksheet's rows and columns to the book, which
// learns from them on which sheet they happened.
class CBookImpl::CSheetWatcher : public EventService::CReceiver {
public:
    CSheetWatcher(CBookImpl& book, Spreadsheet::Sheet& sheet) : m_book(book), m_sheet(sheet), m_name(sheet.Name())
    {
        Subscribe(&sheet.Sender());
    }
    ~CSheetWatcher() override { UnsubscribeAll(); }
    void OnEventFired(const EventService::CEvent& event) override
    {
        // Texts that name the sheet learn its new name from the one it had.
        if (event.GetId() == Spreadsheet::EventTypes::Sheet_NameChanged && m_sheet.Name() != m_name) {
            const std::u16string before = std::exchange(m_name, m_sheet.Name());
            m_book.RenameSheetInTexts(before, m_name);
        }
        m_book.OnSheetEvent(m_sheet.SheetIndex(), event);
    }

private:
    CBookImpl& m_book;
    Spreadsheet::Sheet& m_sheet;
    std::u16string m_name;
};

// Takes formulas out of the engine before their owners go: the formulas of
// a removed sheet, a removed defined name or a removed array formula.
class CBookImpl::CFormulaWatcher : public EventService::CReceiver {
public:
    CFormulaWatcher(CBookImpl& book, CEngine& engine) : m_book(book), m_engine(engine)
    {
        Spreadsheet::Book& owner = book.OwnerBook();
        Subscribe(&owner.GetSheets().Sender());
        Subscribe(&owner.GetNames());
        Spreadsheet::Sheets& sheets = owner.GetSheets();
        for (uint32_t i = 0; i < sheets.Count(); ++i)
            Watch(*sheets.Item(i));
    }
    ~CFormulaWatcher() override { UnsubscribeAll(); }

    void OnEventFired(const EventService::CEvent& event) override
    {
        namespace Types = Spreadsheet::EventTypes;
        const EventService::EventId id = event.GetId();
        if (id == Types::Sheets_SheetAdded || id == Types::Sheets_SheetRemoved || id == Types::Sheets_OrderChanged)
            m_book.ForgetCellSheet();
        if (id == Types::Sheets_SheetAdded) {
            if (auto* sheet = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Sheet>&>(event).Sender())
                Watch(*sheet);
        } else if (id == Types::Sheets_SheetRemoved) {
            if (auto* sheet = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Sheet>&>(event).Sender())
                Forget(*sheet);
        } else if (id == Types::Names_NameAdded) {
            if (auto* name = static_cast<const Spreadsheet::Object_Event<Spreadsheet::DefinedName>&>(event).Sender())
                TakePlaceholdersPlace(*name);
        } else if (id == Types::Names_NameRemoved) {
            if (auto* name = static_cast<const Spreadsheet::Object_Event<Spreadsheet::DefinedName>&>(event).Sender())
                if (auto* formula = dynamic_cast<CName<Spreadsheet::DefinedName>*>(name)) {
                    m_engine.RemoveFormula(*formula);
                    formula->ReplaceFormulaIndex(CPackedFormulaTable::NoFormula);
                    ForgetName(*formula, *name);
                }
        } else if (id == Types::ArrayFormulas_Removed) {
            if (auto* array = static_cast<const Spreadsheet::Object_Event<Spreadsheet::ArrayFormula>&>(event).Sender())
                if (auto* formula = dynamic_cast<CArrayFormula<Spreadsheet::ArrayFormula>*>(array)) {
                    m_engine.RemoveFormulaForGood(*formula);
                    formula->ReplaceFormulaIndex(CPackedFormulaTable::NoFormula);
                    m_removedArrays.emplace_back(array);
                }
        }
    }

    // The readers of the array formulas removed since the last call join
    // the engine afresh, reading the member cells instead; the arrays stay
    // alive until then, as the readers hold them among their precedents.
    // Until then they keep the values they read: the member cells keep the
    // array's last values, and the next calculation rejoins them first.
    void RejoinReadersOfRemovedArrays()
    {
        if (m_removedArrays.empty())
            return;
        const std::vector<Spreadsheet::SharedPtr<Spreadsheet::ArrayFormula>> removed = std::move(m_removedArrays);
        m_removedArrays.clear();
        m_engine.RejoinReadersOfGone();
    }

private:
    // A name defined with the text of a word the compiler made a
    // placeholder for: its readers read the new name. A book-level name
    // replaces the placeholder; a sheet's name binds the readers on its sheet,
    // those of a book-level name of its text too, as the same text typed
    // there now (or read from a saved file) would.
    void TakePlaceholdersPlace(Spreadsheet::DefinedName& name)
    {
        const auto* added = dynamic_cast<const CName<Spreadsheet::DefinedName>*>(&name);
        if (!added || added->IsPlaceholder() || !m_book.IsReady() || name.Name().empty())
            return;
        Spreadsheet::Names& bookNames = m_book.OwnerBook().GetNames();
        const Spreadsheet::Names* owner = name.Owner();
        const bool bookLevel = owner == &bookNames;
        const uint16_t sheet = bookLevel || !owner ? _st_ref::NoSheet : static_cast<uint16_t>(owner->SheetIndex());
        if (!bookLevel && sheet == _st_ref::NoSheet)
            return;
        uint16_t placeholder = Utils::Invalid<uint16_t>;
        uint16_t shadowed = Utils::Invalid<uint16_t>;
        // Only the book's names of this text are asked: a macro adding
        // many names would otherwise walk every name for each.
        for (Spreadsheet::DefinedName* existing : bookNames.AllNamed(name.Name())) {
            const auto* made = dynamic_cast<const CName<Spreadsheet::DefinedName>*>(existing);
            if (!made || made == added)
                continue;
            if (made->IsPlaceholder())
                placeholder = existing->Identifier();
            else if (!bookLevel)
                shadowed = existing->Identifier();
        }
        if (shadowed != Utils::Invalid<uint16_t>)
            m_book.BindPlaceholderReaders(shadowed, name.Identifier(), sheet);
        if (!bookLevel)
            TakeQualifiedPlaceholdersPlace(name, sheet);
        if (placeholder == Utils::Invalid<uint16_t>)
            return;
        m_book.BindPlaceholderReaders(placeholder, name.Identifier(), sheet);
        if (bookLevel)
            bookNames.Remove(placeholder);
    }

    // Formulas that named the sheet's name before it existed ("Data!Far",
    // "'Data'!Far") read a placeholder of that whole text: every one of them
    // reads the new name, from whatever sheet, and the placeholder goes.
    void TakeQualifiedPlaceholdersPlace(const Spreadsheet::DefinedName& name, uint16_t sheet)
    {
        const Spreadsheet::Sheet* owner = m_book.OwnerBook().GetSheets().Item(sheet);
        if (!owner)
            return;
        Spreadsheet::Names& bookNames = m_book.OwnerBook().GetNames();
        for (const std::u16string& text : QualifiedNameTexts(owner->Name(), name.Name()))
            for (Spreadsheet::DefinedName* existing : bookNames.AllNamed(text)) {
                const auto* made = dynamic_cast<const CName<Spreadsheet::DefinedName>*>(existing);
                if (!made || !made->IsPlaceholder())
                    continue;
                const uint16_t placeholder = existing->Identifier();
                m_book.BindPlaceholderReaders(placeholder, name.Identifier(), _st_ref::NoSheet);
                bookNames.Remove(placeholder);
            }
    }

    void Watch(Spreadsheet::Sheet& sheet)
    {
        Subscribe(&sheet.GetNames());
        if (auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(&sheet)) {
            Subscribe(&datasheet->GetArrayFormulas());
            m_sheets[&sheet] = std::make_unique<CSheetWatcher>(m_book, sheet);
        }
    }
    void Forget(Spreadsheet::Sheet& sheet)
    {
        RejoinReadersOfRemovedArrays();
        // Formulas elsewhere that read the sheet's cells as they ran
        // (INDIRECT) held those cells, which go with the sheet: they are
        // calculated afresh without it.
        std::vector<CFormula*> readersOfCells;
        std::vector<std::uint16_t> names;
        Unsubscribe(&sheet.GetNames());
        for (const auto& [id, name] : sheet.GetNames().Items()) {
            names.push_back(name->Identifier());
            if (auto* formula = dynamic_cast<CFormula*>(name.Get()))
                m_engine.RemoveFormula(*formula);
        }
        std::sort(names.begin(), names.end());
        if (auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(&sheet)) {
            Unsubscribe(&datasheet->GetArrayFormulas());
            m_sheets.erase(&sheet);
            readersOfCells = m_engine.ForgetReadsOfSheet(sheet.SheetIndex());
            m_engine.RemoveFormulas(_st_ref(sheet.SheetIndex(), _st_range({0, 0}, {_st_range::LastRow, _st_range::LastColumn})));
            m_engine.ForgetChangedCells([datasheet](const CalculationEngine::ICell& cell) {
                return static_cast<const CCell&>(cell).GetDatasheet() == datasheet;
            });
        }
        m_book.BreakSheetReferences(sheet.SheetIndex(), names);
        m_book.RemoveSheetInTexts(sheet.Name());
        m_book.ForgetSourceChangesOf(sheet);
        ReleaseFormulasOf(sheet);
        for (CFormula* reader : readersOfCells) {
            m_engine.RemoveFormula(*reader);
            m_engine.AddFormula(*reader);
        }
    }

    // The name object goes once its removal is done, but its readers name
    // it. They read a placeholder of the name's text instead (#NAME?, and
    // bound again when the name is defined anew), and join the engine
    // afresh with what reads them through names.
    void ForgetName(CName<Spreadsheet::DefinedName>& gone, const Spreadsheet::DefinedName& name)
    {
        if (m_engine.NameReaders(name.Identifier()).empty())
            return;
        if (!gone.IsPlaceholder() && m_book.IsReady()) {
            // Formulas on other sheets named a sheet's name with its sheet:
            // they keep that text, and find the name once it is defined again.
            const Spreadsheet::Names* owner = name.Owner();
            const Spreadsheet::Sheet* sheet =
                owner && owner != &m_book.OwnerBook().GetNames()
                    ? m_book.OwnerBook().GetSheets().Item(static_cast<uint16_t>(owner->SheetIndex()))
                    : nullptr;
            if (sheet) {
                const std::uint16_t qualified =
                    m_book.DefineUnknownName(QualifiedNameTexts(sheet->Name(), name.Name()).front());
                if (qualified != Utils::Invalid<uint16_t>)
                    m_book.BindPlaceholderReaders(name.Identifier(), qualified, sheet->SheetIndex(), false);
            }
            const std::uint16_t placeholder = m_book.DefineUnknownName(name.Name());
            if (placeholder != Utils::Invalid<uint16_t> && placeholder != name.Identifier()) {
                m_book.BindPlaceholderReaders(name.Identifier(), placeholder, _st_ref::NoSheet);
                return;
            }
        }
        m_book.RejoinNameReaders({name.Identifier()});
    }

    // The formulas of a removed sheet are no longer read: their entries of
    // the table may go.
    void ReleaseFormulasOf(Spreadsheet::Sheet& sheet)
    {
        CPackedFormulaTable& table = m_book.FormulaTable();
        for (const auto& [id, name] : sheet.GetNames().Items())
            if (auto* formula = dynamic_cast<CName<Spreadsheet::DefinedName>*>(name.Get()))
                formula->ReplaceFormulaIndex(CPackedFormulaTable::NoFormula);
        auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(&sheet);
        if (!datasheet)
            return;
        datasheet->ForEachCell([&](Spreadsheet::Cell& cell) {
            if (auto* layered = CCell::Of(&cell))
                layered->ReleaseOwnFormula(m_book);
        });
        Spreadsheet::ArrayFormulas& arrays = datasheet->GetArrayFormulas();
        for (std::uint32_t i = 0; i < arrays.Count(); ++i)
            if (auto* array = dynamic_cast<CArrayFormula<Spreadsheet::ArrayFormula>*>(arrays.Item(i)))
                array->ReplaceFormulaIndex(CPackedFormulaTable::NoFormula);
        Spreadsheet::SharedFormulas& shared = datasheet->GetSharedFormulas();
        for (std::uint32_t i = 0; i < shared.Count(); ++i)
            if (Spreadsheet::SharedFormula* formula = shared.Item(i)) {
                const std::uint32_t identifier = formula->FormulaIndex();
                formula->SetIndex(Spreadsheet::SharedFormula::NoFormula);
                table.Release(identifier);
            }
    }

    CBookImpl& m_book;
    CEngine& m_engine;
    std::map<const Spreadsheet::Sheet*, std::unique_ptr<CSheetWatcher>> m_sheets;
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::ArrayFormula>> m_removedArrays;
};

CBookImpl::CBookImpl(Spreadsheet::Book& book)
    : m_book(book)
    , m_registry(&FunctionFactory::CRegistry::BuiltIns())
{
    m_parser = std::make_unique<CReferenceParser>(book);
    m_compiler = std::make_unique<FormulaCompiler::CCompiler>(*this);
    m_engine = std::make_unique<CEngine>(*this);
    BindEngine();
    m_compiler->SetRegistry(m_registry);
    m_watcher = std::make_unique<CFormulaWatcher>(*this, *m_engine);
    m_conditionFormats = std::make_unique<CConditionFormattingEngine>(book);
}

CBookImpl::~CBookImpl()
{
    m_conditionFormats.reset();
    m_watcher.reset();
    m_parser.reset();
    m_engine.reset();
}

CBookImpl* CBookImpl::Of(Spreadsheet::Book* book)
{
    return book ? static_cast<CBookImpl*>(book->Cast(TypeId())) : nullptr;
}

const CBookImpl* CBookImpl::Of(const Spreadsheet::Book* book)
{
    return book ? static_cast<const CBookImpl*>(book->Cast(TypeId())) : nullptr;
}

Packed::CArray CBookImpl::PackedItemsOf(const Spreadsheet::Book* book, std::uint32_t identifier)
{
    const CBookImpl* impl = Of(book);
    return impl ? impl->m_formulas.Lookup(identifier) : Packed::CArray{};
}

void CBookImpl::BindEngine() { m_engine->SetRegistry(m_registry); }

void CBookImpl::RangeChanged(const _st_ref& reference)
{
    // Formula results change many times during a calculation; the refresh
    // after it re-applies what changed.
    if (m_engine->IsBusy())
        return;
    m_conditionFormats->Notify(reference);
}

void CBookImpl::RefreshConditionalFormats()
{
    if (m_formatRefreshHolds > 0)
        return;
    const SpreadsheetExtractors::CScreenUpdatingLock screen(false);
    const CConditionFormattingEngine::CBatch batch(*m_conditionFormats);
    Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        if (!datasheet)
            continue;
        auto& items = datasheet->GetConditionalFormats();
        for (unsigned k = 0; k < items.Count(); ++k) {
            Spreadsheet::ConditionalFormatting::Item* item = items.Item(k).Get();
            if (!item)
                continue;
            m_conditionFormats->Reregister(*item);
            ConditionalFormatting::ApplyAll(*item);
        }
    }
    m_conditionFormats->AllRefreshed();
}

void CBookImpl::RefreshConditionalFormatsMeeting(const std::vector<_st_ref>& areas)
{
    if (m_formatRefreshHolds > 0)
        return;
    const std::set<CConditionFormattingEngine::Item*> met = m_conditionFormats->ItemsMeetingAny(areas);
    if (met.empty())
        return;
    const SpreadsheetExtractors::CScreenUpdatingLock screen(false);
    const CConditionFormattingEngine::CBatch batch(*m_conditionFormats);
    for (Spreadsheet::ConditionalFormatting::Item* item : m_conditionFormats->InListOrder(met))
        ConditionalFormatting::ApplyAll(*item, &areas);
}

// ---- Reference operations.

_st_ref CBookImpl::ParseReference(std::u16string_view text, std::uint16_t sheet) const
{
    if (text.empty())
        return {};
    _st_ref defaultReference(sheet, _st_range(_st_point(0, 0)));
    return m_parser->Parse(text, defaultReference);
}

_st_ref CBookImpl::FindName(std::u16string_view text, std::uint16_t sheet) const
{
    return m_parser->FindName(text, sheet);
}

void CBookImpl::ParseReferenceList(std::u16string_view text, std::vector<_st_ref>& result, std::uint16_t sheet) const
{
    for (const std::u16string& piece : SplitReferenceList(text))
        result.push_back(ParseReference(piece, sheet));
}

std::vector<_st_range> CBookImpl::ParseAreas(std::u16string_view text, std::uint16_t sheet) const
{
    std::vector<_st_range> areas;
    for (const std::u16string& piece : SplitReferenceList(text))
        areas.push_back(ParseReference(piece, sheet).range);
    return areas;
}

std::vector<std::u16string> SplitReferenceList(std::u16string_view text)
{
    std::vector<std::u16string> pieces;
    if (text.empty())
        return pieces;
    if (text.size() >= 2 && text.front() == u'(' && text.back() == u')')
        text = text.substr(1, text.size() - 2);
    auto add = [&](std::u16string_view piece) {
        const std::size_t first = piece.find_first_not_of(u' ');
        const std::size_t last = piece.find_last_not_of(u' ');
        pieces.emplace_back(first == std::u16string_view::npos ? std::u16string_view() : piece.substr(first, last - first + 1));
    };
    if (text.find(u',') != std::u16string_view::npos) {
        std::size_t start = 0;
        for (std::size_t comma; (comma = text.find(u',', start)) != std::u16string_view::npos; start = comma + 1)
            add(text.substr(start, comma - start));
        add(text.substr(start));
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'') {
            const std::size_t close = text.find(u'\'', i + 1);
            if (close == std::u16string_view::npos)
                break;
            i = close;
        } else if (text[i] == u' ') {
            if (i > start)
                add(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        add(text.substr(start));
    return pieces;
}

// ---- The open sequence.

void CBookImpl::CompleteLoad()
{
    TablesLib::RebuildTables(m_book);
    IVbaEngine* vba = VbaEngine();
    if (vba && vba->Enabled()) {
        CompileModules();
        ReportUnknownFunctions();
    }
    KeepUncalculableFormulas();
    // The file just read is where the changes a save follows start.
    ForgetSourceChanges();
    m_watcher->RejoinReadersOfRemovedArrays();
    // A book the open calculates in full, or one in manual calculation,
    // shows the values the file gave until that calculation; an automatic
    // one that is not calculated in full shows what its formulas give.
    const Spreadsheet::CalculationProperties& calculation = m_book.GetCalculationProperties();
    m_engine->Rebuild(calculation.fullCalcOnLoad != 0 ||
                      calculation.Calculation() != Spreadsheet::CalculationProperties::Automatic);
    RefreshConditionalFormats();
    m_rulesPastTheTable.clear();
    m_sheetsOfRulesPastTheTable.clear();
}

void CBookImpl::RejoinReadersOfRemovedArrays() { m_watcher->RejoinReadersOfRemovedArrays(); }

void CBookImpl::CompileModules()
{
    IVbaEngine& vba = *VbaEngine();
    Spreadsheet::Vba::Modules& modules = m_book.GetProject().Modules();
    for (unsigned i = 0; i < modules.Count(); ++i) {
        const Spreadsheet::SharedPtr<Spreadsheet::Vba::Module> module = modules.Item(i);
        if (!module || !vba.HasExecutablePart(*module))
            continue;
        try {
            const SpreadsheetExtractors::CConsolePrefix prefix(m_book, u"VBA> ");
            vba.CompileModule(module->Code(), *module, m_book);
        } catch (const CAssertException& failure) {
            Spreadsheet::Application::Instance().MsgBox(failure.Message(), 0, u"");
        }
    }
    for (unsigned i = 0; i < modules.Count(); ++i)
        if (const Spreadsheet::SharedPtr<Spreadsheet::Vba::Module> module = modules.Item(i))
            vba.InitializeModule(*module, m_book);
}

void CBookImpl::ReportUnknownFunctions()
{
    const SpreadsheetExtractors::CConsolePrefix prefix(m_book, u"FC> ");
    for (std::uint16_t index = 0; index < 0xFFFF; ++index) {
        const std::u16string& name = m_book.FunctionName(index);
        if (name.empty())
            break;
        if (!m_engine->HasUserFunction(index))
            m_book.GetConsole().WriteLine(u" Unknown function '" + name + u"'");
    }
}

// ---- IBookLogic.

_st_ref CBookImpl::ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const
{
    if (text.IsEmpty())
        return {};
    _st_ref defaultReference(defaultSheet, _st_range(_st_point(0, 0)));
    // The compiler keeps a name as its name, so the formula follows the
    // name's later changes; a word of letters alone is a name there, never a
    // cell of row 1.
    // A short text of plain letters, the usual reference, is widened on the
    // stack rather than into a new string.
    const std::string_view bytes = text.View();
    char16_t wide[32];
    if (bytes.size() <= std::size(wide) &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::copy(bytes.begin(), bytes.end(), wide);
        return m_parser->Parse(std::u16string_view(wide, bytes.size()), defaultReference, CReferenceParser::WholeCells);
    }
    return m_parser->Parse(text.ToWide(), defaultReference, CReferenceParser::WholeCells);
}

_st_ref CBookImpl::ReferenceInFormula(Utils::CStringRef text, const _st_origin& origin) const
{
    // Only a bracket may start a structured reference without a table name;
    // every other text reads as it does anywhere.
    // A sheet's name reads the names of its sheet before the book's, as a
    // formula on that sheet does; the areas it names stay where they were.
    if (const uint16_t names = NamesSheetAt(origin); names != origin.sheet && !text.IsEmpty())
        if (const _st_ref own = ReferenceFromText(text, names); own.IsName())
            return own;
    if (text.IsEmpty() || text.View().front() != '[' || origin.row == _st_point::None || origin.column == _st_point::None)
        return ReferenceFromText(text, origin.sheet);
    const _st_ref cell(origin.sheet, _st_range(_st_point(origin.row, origin.column)));
    return m_parser->Parse(text.ToWide(), cell, CReferenceParser::WholeCells | CReferenceParser::InsideTable);
}

_st_ref CBookImpl::ReferenceFromText(Utils::CStringRef text) const
{
    return ReferenceFromText(text, _st_ref::NoSheet);
}

Spreadsheet::Console* CBookImpl::GetConsole() const { return &m_book.GetConsole(); }

uint16_t CBookImpl::RegisterFunctionName(std::string_view name)
{
    return m_book.RegisterFunctionName(Utils::DecodeUtf8(name));
}

std::string CBookImpl::FunctionName(uint16_t index) const { return Utils::ToUtf8(m_book.FunctionName(index)); }

CalculationEngine::CIterationSettings CBookImpl::Iteration() const
{
    const Spreadsheet::CalculationProperties& properties = m_book.GetCalculationProperties();
    CalculationEngine::CIterationSettings settings;
    settings.enabled = properties.iterate != 0;
    settings.maxCount = properties.iterateCount;
    settings.maxChange = properties.iterateDelta;
    return settings;
}

} // namespace WbLib
