#pragma once
// The workbook-logic part of every book, reached through the book's Cast: the
// book's formula compiler, calculation engine, worksheet-function registry
// and reference parser, and the engine's view of the book (cells, defined
// names, reference texts, the table of unknown function names). The layered
// book derives from it beside the model's book.

#include "formula/BookLogic.h"
#include "formula/functions/LookupIndex.h"
#include "formula/functions/SheetCells.h"
#include "workbook/LoadBudget.h"
#include "workbook/LineReach.h"
#include "workbook/LoadNotes.h"
#include "workbook/PackedFormulaTable.h"

#include "foundation/Cast.h"
#include "foundation/CellReference.h"
#include "foundation/Variant.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CFormula;

namespace FormulaCompiler {
class CCompiler;
}
namespace FunctionFactory {
class CRegistry;
}
namespace EventService {
class CEvent;
}
namespace Spreadsheet {
class ArrayFormula;
class Book;
class Cell;
class Condition;
class Datasheet;
class DefinedName;
class Expression;
class Sheet;
namespace Charts {
class Area;
class Serie;
} // namespace Charts
} // namespace Spreadsheet

namespace CalculationTree {
class CItem;
}

namespace WbLib {

// Where the row numbers of a formula's cells not fixed by "$" lie in its
// text, as its shape key was made: each run of digits, its width and its
// number. Too many to note leave the text unnoted.
struct CShapeRows {
    static constexpr std::uint32_t kMost = 8;
    std::uint32_t count = 0;
    bool noted = true;
    std::uint32_t at[kMost] = {};
    std::uint32_t width[kMost] = {};
    std::uint32_t number[kMost] = {};
};

class CConditionFormattingEngine;
class CEngine;
class CReferenceParser;
namespace reference_adjust_detail {
class CShapeAreasCache;
}

// One insertion or removal of rows or columns, as formulas are adjusted for
// it: positions are rows when rows is set, else columns, counted from 0.
struct CReferenceChange {
    bool inserted = true;
    std::int32_t count = 0;
    bool rows = true;
    std::uint16_t sheet = 0xFFFF;
    std::int32_t first = 0;
};

// Columns inserted into or removed from a table: structured references
// name its columns by their place in it.
struct CTableColumnChange {
    std::uint16_t table = 0xFFFF;
    std::int32_t at = 0;  // the first column's place in the table
    std::int32_t count = 0;
    bool inserted = true;
};

class CBookImpl : public CalculationEngine::IBookLogic,
                  public FunctionFactory::ISheetCells,
                  public FunctionFactory::ILookupStamp {
public:
    // Inline: every cell that finds its book's layer asks for it.
    static unsigned TypeId() noexcept { return Spreadsheet::Cast::TypeIdOf<CBookImpl>(); }

    // The book must outlive this part.
    explicit CBookImpl(Spreadsheet::Book& book);
    ~CBookImpl() override;
    CBookImpl(const CBookImpl&) = delete;
    CBookImpl& operator=(const CBookImpl&) = delete;

    // The workbook-logic part of a book; null for a book without one.
    static CBookImpl* Of(Spreadsheet::Book* book);
    static const CBookImpl* Of(const Spreadsheet::Book* book);
    // The compiled formula of an identifier in the book's table; none
    // without a book.
    static Packed::CArray PackedItemsOf(const Spreadsheet::Book* book, std::uint32_t identifier);

    // Gives the engine its book and its function registry.
    virtual void BindEngine();
    // Re-applies the conditional formats that a changed range meets, unless
    // the engine is calculating. Conditional formats join with their engine.
    virtual void RangeChanged(const _st_ref& reference);
    // Re-applies every conditional format of every worksheet.
    virtual void RefreshConditionalFormats();
    // Re-applies the conditional formats the areas meet (ranges or rule
    // precedents), in the order of the sheets' lists: a calculation's
    // changes cost the items they touch, not every item over its cells.
    void RefreshConditionalFormatsMeeting(const std::vector<_st_ref>& areas);
    // While held (an import, whose end applies every format once), neither
    // refresh applies anything.
    void HoldFormatRefresh(bool on) noexcept { m_formatRefreshHolds += on ? 1 : -1; }

    Spreadsheet::Book& OwnerBook() const noexcept { return m_book; }
    FormulaCompiler::CCompiler& Compiler() const { return *m_compiler; }
    CEngine& Engine() const { return *m_engine; }
    const FunctionFactory::CRegistry& Registry() const { return *m_registry; }
    CReferenceParser& ReferenceParser() const { return *m_parser; }
    CConditionFormattingEngine& ConditionFormats() const { return *m_conditionFormats; }
    // The compiled formulas of this book's formula owners.
    CPackedFormulaTable& FormulaTable() noexcept { return m_formulas; }
    const CPackedFormulaTable& FormulaTable() const noexcept { return m_formulas; }

    // ---- Reference operations of the book.
    // The none reference for an empty text.
    _st_ref ParseReference(std::u16string_view text, std::uint16_t sheet) const;
    _st_ref FindName(std::u16string_view text, std::uint16_t sheet) const;
    void ParseReferenceList(std::u16string_view text, std::vector<_st_ref>& result, std::uint16_t sheet) const;
    std::vector<_st_range> ParseAreas(std::u16string_view text, std::uint16_t sheet) const;
    // Names, expressions and table references; other kinds as the model
    // writes them. Model flags: bit 1 leaves the sheet out.
    // With this flag, a built-in name is written as users type it.
    static constexpr unsigned ShownNameFlag = 0x100;
    std::u16string ReferenceTextOf(const _st_ref& reference, unsigned flags) const;

    // ---- Formula texts.
    // "=" and the formula's text; empty when it has none. The texts for a
    // file (forFile) call the newer functions by their prefixed names.
    std::u16string FormulaTextOf(const CFormula& formula, bool forFile = false) const;
    std::u16string CellEditText(const Spreadsheet::Cell& cell) const;
    std::u16string NameFormulaText(const Spreadsheet::DefinedName& name, bool forFile = false) const;
    // What a file writes for the name: the text of its formula for a file,
    // or of the constant it holds instead (RefersTo:=4 gives "=4"); empty
    // for a placeholder of an unknown word and for a name with neither.
    std::u16string NameFileText(const Spreadsheet::DefinedName& name) const;
    // "=" and the cell's formula; empty for a cell without one.
    std::u16string CellFormulaTextOf(const Spreadsheet::Cell& cell, bool forFile = false) const;
    std::u16string ArrayFormulaTextOf(const Spreadsheet::ArrayFormula& formula, bool forFile = false) const;

    // ---- Compiling and evaluating for the formula owners.
    // The identifier of the text compiled at the origin, or NoFormula when
    // it does not compile (the compiler's console line is the report); flags
    // receives the compiler's formula flags. The caller holds one use of the
    // identifier (see CPackedFormulaTable::Intern). Throws
    // Spreadsheet::Exception when the table of compiled formulas is full.
    std::uint32_t CompileFormula(const _st_origin& origin, std::u16string_view text, bool makeRelative,
                                 std::uint16_t& flags);
    // Evaluates the formula once with its relative references read from the
    // origin and moved by the offset; the result goes through its Store.
    // Resolves the relative references at the origin, moves them by the
    // offset and evaluates for the cell `home` (the origin when none): ROW()
    // and implicit intersection read that cell.
    void EvaluateFormulaAt(CFormula& formula, const _st_origin& origin, _st_point offset,
                           const _st_origin* home = nullptr);
    // Evaluates a formula text (no leading "=") once on the sheet, with the
    // origin at its first cell, keeping nothing in the book: an unknown word
    // reads #NAME? rather than becoming a name. A reference result stays a
    // reference. False when the text does not compile.
    bool EvaluateText(std::u16string_view text, std::uint16_t sheet, _st_variant& result);
    // Whether the value meets the condition's criterion (a comparison prefix
    // and a formula); a criterion that does not compile meets none.
    bool EvaluateCondition(Spreadsheet::Condition& condition, const _st_variant& value);

    // ---- Calculation control.
    // Calculates at once in automatic mode, else leaves the request pending.
    void RequestCalculation();
    // Runs a calculation requested in manual mode once the mode is automatic.
    void CalculateIfPending();
    // One engine pass over every formula (all of them when full), restricted
    // to the sheet unless it is none; fires Calculate and
    // TransactionCompleted when a value changed.
    void CalculatePass(bool full, std::uint16_t sheet);
    // Marks what depends on the reference and requests a calculation when
    // anything was marked; passes the reference to the conditional formats
    // when asked. Does nothing until the book has opened.
    void RecalculateRange(const _st_ref& reference, bool notifyFormats);
    // The cells of the area are about to go: their formulas leave the
    // engine, and so do their marks of a change not yet calculated, and
    // the reads of them formulas elsewhere made as they ran (INDIRECT).
    void LeaveEngine(const _st_ref& area);
    // The formulas whose reads of cells LeaveEngine dropped join the engine
    // again once the cells are gone: calculated afresh, they read what
    // stands at the place now.
    void RejoinReadersOfGoneCells();
    // A cell's value was set by the user, VBA or a paste (not by the engine).
    void CellChanged(const Spreadsheet::Cell& cell);
    bool IsCalculationPending() const noexcept { return m_pending; }
    // The formulas that read array formulas removed since the last
    // calculation read their member cells from now on; every calculation
    // does this first.
    void RejoinReadersOfRemovedArrays();
    // While one lives, RecalculateRange marks without requesting.
    class CMarkingScope {
    public:
        explicit CMarkingScope(CBookImpl& book) : m_book(book), m_saved(book.m_marking) { book.m_marking = true; }
        ~CMarkingScope() { m_book.m_marking = m_saved; }
        CMarkingScope(const CMarkingScope&) = delete;
        CMarkingScope& operator=(const CMarkingScope&) = delete;

    private:
        CBookImpl& m_book;
        bool m_saved;
    };
    bool IsReady() const noexcept { return m_ready; }
    void SetReady() noexcept { m_ready = true; }

    // ---- Rows and columns inserted or removed.
    // Rewrites the formulas of the engine, the defined names, conditional
    // formats, validation rules and chart series for the change; the
    // formulas whose references shrank or broke are calculated again.
    void AdjustFormulas(const CReferenceChange& change);
    // Files every formula under the furthest line it stands on or reads,
    // unless the filing is current.
    void FileLineReach(reference_adjust_detail::CShapeAreasCache& shapes);
    // A formula text whose references are positions of the sheet (its
    // relative parts counted from the sheet's first cell) after the change;
    // the text itself when nothing in it moved or it does not compile.
    std::u16string AdjustFormulaText(const CReferenceChange& change, std::u16string_view text, std::uint16_t sheet);
    // A kept formula's text (not calculated) as it reads at another cell,
    // as a copy of its formula would: relative references move, absolute
    // ones stay. The text itself when it does not compile.
    std::u16string KeptFormulaTextAt(std::u16string_view text, const _st_origin& from, const _st_origin& to);
    // The formulas of a rule over ranges (a conditional format, a
    // validation) count their relative references from its first cell.
    // When the change removes the rows or columns of that cell, they count
    // from the cell that is first after it, as they did for it before: the
    // cell they counted from and the one they count from now, both where
    // they stand before the change (texts move from one to the other with
    // KeptFormulaTextAt, then with the change). Nullopt when the first cell
    // stays.
    static std::optional<std::pair<_st_origin, _st_origin>> RuleFirstCellMove(const std::vector<_st_range>& ranges,
                                                                              const CReferenceChange& change,
                                                                              std::uint16_t sheet);
    // A kept formula's text as it reads when its cell moves to another
    // place: every reference names the cell it named, on the sheet it was
    // read on. The text itself when it does not compile.
    std::u16string MovedKeptFormulaText(std::u16string_view text, const _st_origin& from, const _st_origin& to);
    // The cells of the source area move to the target area (the same
    // shape): references that lie wholly inside the source follow the
    // cells, and the formulas of the moving cells are encoded for their new
    // places, so that the cell copy moveCells then makes carries them there
    // still reading what they read. Array formulas are left to the copy.
    // Afterwards the calculation order is built again and the readers of
    // the target are calculated again.
    void MoveReferences(const _st_ref& source, const _st_ref& target, const std::function<void()>& moveCells);
    // A sheet is going: every reference to it in the book's formulas
    // becomes #REF!, so that nothing reads the sheet, or a sheet added later
    // in its slot, again; those formulas are calculated again. The sheet's
    // names (sorted identifiers) go with it: formulas elsewhere that name
    // them read #REF! too.
    void BreakSheetReferences(std::uint16_t sheet, const std::vector<std::uint16_t>& names);
    // A name was defined with the text of a name the compiler made up for
    // an unknown word: the formulas reading the made-up name read the new
    // one (only those on the sheet, for a name of one sheet, or only those
    // elsewhere when onSheet is false).
    void BindPlaceholderReaders(std::uint16_t placeholder, std::uint16_t name, std::uint16_t sheet,
                                bool onSheet = true);
    // A name's meaning changed (defined, given a new definition or value,
    // deleted): every formula that names it, or names a name that does,
    // joins the calculation afresh, whatever it reads through the name
    // (its cells, only its reference, on a branch); the formulas in also
    // too, with what names theirs. Costs those formulas only.
    void RejoinNameReaders(const std::vector<std::uint16_t>& names, const std::vector<CFormula*>& also = {});

    // ---- The parts of the open sequence that are this layer's.
    // VBA compile and initialisation, the report of unknown functions, the
    // dependency order and the conditional formats.
    void CompleteLoad();
    // The formulas of the loaded book the engine cannot calculate (calling
    // a function neither the program nor the book's project has, reading a
    // name the book keeps uncalculated) keep the file's text and value and
    // are named in the open's message.
    void KeepUncalculableFormulas();
    // The part of it for cells and names compiled from the file's texts:
    // the names it keeps join keptNames.
    void KeepUncalculableCellsAndNames(const std::unordered_set<const std::uint8_t*>& fromText,
                                       std::set<std::uint16_t>& keptNames);
    // Conditional formats, validations and chart series hold formula texts
    // in every format, which every save writes back as they are: one that
    // calls such a function or reads a kept name is named in the open's
    // message (its rule by its first cell, a series by its chart).
    void NoteUncalculableRuleTexts(const std::set<std::uint16_t>& keptNames);
    bool RuleTextUncalculable(std::u16string_view text, const _st_origin& origin,
                              const std::set<std::uint16_t>& keptNames);
    // The same question for a rule's text asked after the load, against
    // the names the book keeps now.
    bool RuleTextUncalculable(std::u16string_view text, const _st_origin& origin);
    // A rule's formula the full table of different formulas could not take
    // while the book loads: noted once for the open's message, by its sheet.
    void NoteRuleFormulaPastTheTable(const Spreadsheet::Expression& expression, std::uint16_t sheet);

    // ---- Where the parts a save copies from the source file now stand.
    // A save of the book's own file format copies the parts the book does
    // not write from the file it was opened from (conditional formats and
    // validations as the file wrote them, among them rules this program
    // does not know); the rows and columns inserted and removed since are
    // kept so that the copied references name the same cells again.
    // The sheets' names then are kept too: the copied texts name sheets
    // renamed since by the names they had.
    void ForgetSourceChanges();
    bool HasSourceChanges() const;
    // A formula text of the source on the sheet, as the changes since the
    // open have moved its references and renamed its sheets; with no sheet,
    // a text that names the sheet of each reference and keeps naming it.
    std::u16string SourceFormulaNow(std::u16string_view text, const Spreadsheet::Sheet* sheet);
    // Ranges of the source on the sheet after those changes; the ranges
    // removed whole are left out.
    std::vector<_st_range> SourceRangesNow(std::vector<_st_range> ranges, const Spreadsheet::Sheet& sheet) const;
    // A row (rows) or column of the source on the sheet after those
    // changes; -1 once it was removed or pushed past the sheet's end.
    std::int32_t SourceLineNow(std::int32_t index, bool rows, const Spreadsheet::Sheet& sheet) const;
    // A cell of the source on the sheet after those changes: one whose
    // row or column was removed stands where the lines after it came to.
    _st_point SourceCellNow(_st_point cell, const Spreadsheet::Sheet& sheet) const;
    // The book's sheet the source named so (its name compared without
    // case); null for one removed since or never there.
    Spreadsheet::Sheet* SourceSheetNamed(std::u16string_view name) const;
    // A rule (a conditional format, a validation) of the source on the
    // sheet after those changes: its ranges (those removed whole left out)
    // and its formulas, whose relative references count from its first
    // cell (see RuleFirstCellMove).
    void SourceRuleNow(std::vector<_st_range>& ranges, std::vector<std::u16string>& texts,
                         const Spreadsheet::Sheet& sheet);

    // ---- IBookLogic.
    _st_ref ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const override;
    _st_ref ReferenceFromText(Utils::CStringRef text) const override;
    _st_ref ReferenceInFormula(Utils::CStringRef text, const _st_origin& origin) const override;
    Spreadsheet::Console* GetConsole() const override;
    const _st_variant* CellValueAt(const _st_address& address) const override;
    _st_variant NameValue(uint16_t nameIndex) const override;
    _st_ref ResolveReference(const _st_ref& ref, const _st_ref& home) const override;
    // Every cell handed out is a workbook cell (CCell).
    const _st_variant& CellValue(const CalculationEngine::ICell& cell) const override;
    CFormula* CellFormula(const CalculationEngine::ICell& cell) const override;
    _st_address CellAddress(const CalculationEngine::ICell& cell) const override;
    const _st_variant* PlainValueAt(const CalculationEngine::ICell& cell, const _st_address& address) const override;
    CalculationEngine::ICell* CellAt(uint16_t sheet, int32_t row, int32_t column) const override;
    void CellsInRow(uint16_t sheet, int32_t row, const int32_t* columns, size_t count,
                    CalculationEngine::ICell** cells) const override;
    void ForEachCellIn(const _st_ref& area, const std::function<void(CalculationEngine::ICell&)>& visit) const override;
    bool WalkCellsIn(const _st_ref& area,
                     FunctionFactory::CFunctionRef<bool(CalculationEngine::ICell&)> visit) const override;
    void ForEachNameFormula(const std::function<void(CFormula&)>& visit) const override;
    CFormula* NameFormula(uint16_t nameIndex) const override;
    uint16_t NameSheet(uint16_t nameIndex) const override;
    uint16_t DefineUnknownName(std::u16string_view text) override;
    std::u16string ReferenceText(const _st_ref& reference, int mode) const override;
    uint16_t RegisterFunctionName(std::string_view name) override;
    std::string FunctionName(uint16_t index) const override;
    CalculationEngine::CIterationSettings Iteration() const override;
    void CycleFound(std::u16string_view where) override;
    Packed::CArray CompiledItems(std::uint32_t identifier) const override { return m_formulas.Lookup(identifier); }
    std::u16string SourcePath() const override;
    bool UsesDate1904() const override;
    bool CellLookAt(const _st_address& address, FunctionFactory::CCellLook& look) const override;
    const FunctionFactory::ISheetCells* AsSheetCells() const override { return this; }
    const FunctionFactory::ILookupStamp* AsLookupStamp() const override { return this; }
    const FormulaParser::IParserBook* AsParserBook() const override { return this; }

    // ---- ISheetCells and ILookupStamp.
    _st_range UsedRange(uint16_t sheet) const override;
    bool IsRowHidden(uint16_t sheet, int32_t row) const override;
    bool IsColumnHidden(uint16_t sheet, int32_t column) const override;
    bool CallsSubtotal(const _st_address& cell) const override;
    uint64_t StoredCellsOfColumns(uint16_t sheet, const _st_range& range) const override;
    // Moves with every edit of a value and every calculation pass.
    uint64_t LookupStamp() const override;
    void MoveLookupStamp() noexcept { ++m_edits; }

    // The defined name with the identifier, at book scope or on any sheet.
    Spreadsheet::DefinedName* NameById(std::uint16_t identifier) const;

    // What the load running on this book left out or changed, until the
    // book's load tells the user.
    CLoadNotes& LoadNotes() noexcept { return m_loadNotes; }
    // The items all lists of the book filled from ranges hold (see
    // CListItemsHold), shared with the holds so that a list outliving its
    // place in the book gives back to the right count.
    const std::shared_ptr<std::uint64_t>& ListItemsCount() const noexcept { return m_listItemsCount; }
    // The bytes and the items the book's load left of its bounds, which
    // those lists spend (the bytes by their items' weight); a book no load
    // filled has the whole defaults.
    std::uint64_t ListBytesLeft() const noexcept { return m_listBytesLeft; }
    std::uint64_t ListItemsLeft() const noexcept { return m_listItemsLeft; }
    void SetListsLeft(std::uint64_t bytes, std::uint64_t items) noexcept
    {
        m_listBytesLeft = bytes;
        m_listItemsLeft = items;
    }
    // What the book's own load made, which its data files' imports leave
    // standing beside theirs (see LeaveToListsAfterImport).
    std::uint64_t BookLoadBytes() const noexcept { return m_bookLoadBytes; }
    std::uint64_t BookLoadItems() const noexcept { return m_bookLoadItems; }
    void SetBookLoad(std::uint64_t bytes, std::uint64_t items) noexcept
    {
        m_bookLoadBytes = bytes;
        m_bookLoadItems = items;
    }
    // The load under way, whose rest the lists spend meanwhile (see
    // CLoadLendsToLists); null between loads.
    const CLoadBudget* LoadUnderWay() const noexcept { return m_loadUnderWay; }
    void SetLoadUnderWay(const CLoadBudget* budget) noexcept { m_loadUnderWay = budget; }
    // The bounds this book's loads and lists spend against (see CLoadLimits).
    const CLoadLimits& LoadLimits() const noexcept { return m_loadLimits; }
    void SetLoadLimits(const CLoadLimits& limits) noexcept
    {
        m_loadLimits = limits;
        m_listBytesLeft = std::min(m_listBytesLeft, limits.bytes);
        m_listItemsLeft = std::min(m_listItemsLeft, limits.items);
    }

private:
    class CFormulaWatcher;

    // The text compiled at from, its references resolved to positions,
    // changed by change (false: nothing changed) and written at to; the text
    // itself when a step fails or nothing changed.
    std::u16string RewriteFormulaText(std::u16string_view text, const _st_origin& from, const _st_origin& to,
                                      const std::function<bool(CalculationTree::CItem*, uint16_t)>& change);

    class CSheetWatcher;

    // The events of one worksheet's rows and columns.
    void OnSheetEvent(std::uint16_t sheet, const EventService::CEvent& event);
    void AdjustRules(const CReferenceChange& change);
    // Before rows or columns go: validation formulas count from the cell
    // that will be their rule's first (see RuleFirstCellMove). The sheet
    // moves the rules' ranges itself, so this cannot wait for the change.
    void MoveValidationFirstCells(const CReferenceChange& change);
    // Tables on the changed sheet follow the rows and columns; true when
    // one moved, grew, shrank or went.
    bool AdjustTables(const CReferenceChange& change, std::vector<CTableColumnChange>& columns);
    // Rewrites the operands of every formula (of one sheet unless none) that
    // the function changes, then orders and calculates the rewritten ones.
    void RewriteReferences(std::uint16_t sheet, const std::function<bool(_st_variant&)>& rewrite);
    // Rewrites the operands of the formulas given that the function changes
    // and answers those rewritten; the engine is left to the caller.
    std::vector<CFormula*> RewriteItems(const std::vector<CFormula*>& formulas,
                                        const std::function<bool(_st_variant&)>& rewrite);
    void AdjustChartSeries(const CReferenceChange& change);
    // Each series of the sheet's charts, with its chart.
    static void ForEachChartSerie(const Spreadsheet::Sheet& sheet,
                                  const std::function<void(Spreadsheet::Charts::Area&, Spreadsheet::Charts::Serie&)>& visit);
    // Kept formulas (of cells and names) name cells by their places: their
    // texts follow inserted and removed rows and columns as far as the
    // book can read them.
    void AdjustKeptFormulas(const CReferenceChange& change);
    // Texts that name a sheet (kept formulas and names, validation
    // formulas, chart series) name it by its new name once it is renamed.
    void RenameSheetInTexts(std::u16string_view before, std::u16string_view now);
    // Those texts name a removed sheet's cells #REF!, as compiled formulas
    // do, so that no sheet given its name later is read in its place.
    void RemoveSheetInTexts(std::u16string_view name);
    void NoteSourceChange(const CReferenceChange& change);
    void ForgetSourceChangesOf(const Spreadsheet::Sheet& sheet);
    void CompileModules();
    void ReportUnknownFunctions();
    // Tells the user once which cells close the cycles a calculation met:
    // in the open's message while the book opens, else in one message box
    // once the program's loop is idle.
    void TellCycles();

    Spreadsheet::Book& m_book;
    // First, so that it goes last: everything below may still hand back
    // identifiers while it is torn down.
    CPackedFormulaTable m_formulas;
    const FunctionFactory::CRegistry* m_registry;
    std::unique_ptr<FormulaCompiler::CCompiler> m_compiler;
    std::unique_ptr<CEngine> m_engine;
    std::vector<CFormula*> m_readersOfGoneCells;
    std::unique_ptr<CReferenceParser> m_parser;
    std::unique_ptr<CFormulaWatcher> m_watcher;
    // The datasheet CellAt read last: formulas read cells of one sheet
    // after another, and finding the sheet and casting every cell cost more
    // than the cell's own lookup. Forgotten whenever a sheet comes, goes or moves;
    // the sheet at the index is compared besides, so a stale entry is never
    // read. ownCells: the datasheet is this layer's, whose every cell is a
    // CCell.
    struct CCellSheet {
        std::uint16_t index = 0xFFFF;
        const Spreadsheet::Sheet* sheet = nullptr;
        Spreadsheet::Datasheet* datasheet = nullptr;
        bool ownCells = false;
    };
    mutable CCellSheet m_cellSheet;
    // The entry made afresh for the sheet, found at its index.
    void KeepCellSheet(uint16_t sheet, const Spreadsheet::Sheet* found) const;
    // A sheet came, went or moved: CellAt finds its sheet afresh.
    void ForgetCellSheet() noexcept { m_cellSheet = {}; }
    // While set, the compiler's unknown words define no names.
    bool m_noNewNames = false;
    CLoadNotes m_loadNotes;
    std::shared_ptr<std::uint64_t> m_listItemsCount = std::make_shared<std::uint64_t>(0);
    std::uint64_t m_listBytesLeft = DefaultLoadByteBudget;
    std::uint64_t m_bookLoadBytes = 0;
    std::uint64_t m_bookLoadItems = 0;
    std::uint64_t m_listItemsLeft = DefaultLoadItemBudget;
    const CLoadBudget* m_loadUnderWay = nullptr;
    CLoadLimits m_loadLimits;
    int m_formatRefreshHolds = 0;
    // Compiled formulas by the shape of their text (see CompileFormula).
    // An entry holds no use of its identifier: the generation tells whether
    // the identifier still names the bytes.
    // Kept in the slot the key's hash picks, and the key checked once found:
    // a key is hashed once and found without a division or a chain. A shape
    // whose slot another takes is compiled again when next met (the table
    // only spares compiling). The slots are made at the first shape kept,
    // few, and doubled when a new shape meets another in its slot, up to a
    // bound: a sheet of many different formulas gains nothing here.
    // The key is kept with zeros up to a whole number of eight-byte words,
    // so that it is compared a word at a time; keyLength is its own length.
    struct CCompiledShape {
        std::string key; // empty in a slot never filled
        std::size_t hash = 0;
        std::uint32_t identifier = CPackedFormulaTable::NoFormula;
        std::uint16_t flags = 0;
        std::uint32_t generation = 0;
        std::uint32_t keyLength = 0;
    };
    static constexpr std::size_t kFirstShapeSlots = 64;
    static constexpr std::size_t kMostShapeSlots = 4096;
    std::vector<CCompiledShape> m_compiledShapes;
    // The slot the hash picks, the table made or grown for a new shape.
    CCompiledShape& ShapeSlotFor(std::size_t hash);
    // CompileFormula for a text of no shape compiled before: apart, so that
    // the way of the many copies of one shape stays short.
    [[gnu::noinline]] std::uint32_t CompileFormulaText(const _st_origin& origin, std::u16string_view text, bool makeRelative,
                                     bool keyed, std::size_t hash, std::uint16_t& flags);
    // Where keys are made: it only grows, and a key is a view of its start.
    std::string m_shapeKey;
    // The last text keyed in a column (a slot for every eighth column), with
    // where the row numbers of its cells not fixed by "$" lie in it. A copy
    // down the column whose text differs from it only there, each number
    // moved as far as the copy moved, has its key: filling a column keys
    // its text once rather than at every cell.
    struct CKeyedText {
        std::u16string text;
        // All ones where the text must be written alike, zeros in its
        // moving rows.
        std::u16string fixed;
        std::string key; // zeros after it up to a whole word and one more
        std::size_t hash = 0;
        std::uint32_t keyLength = 0;
        std::uint16_t sheet = 0;
        std::int32_t row = 0;
        std::int32_t column = -1; // none kept yet
        CShapeRows rows;
    };
    CKeyedText m_keyedTexts[8];
    // The key of a copy of the text kept for its column, or false.
    bool KeyOfCopy(const _st_origin& origin, std::u16string_view text, std::string_view& key, std::size_t& hash) const;
    std::unique_ptr<CConditionFormattingEngine> m_conditionFormats;
    std::uint64_t m_edits = 0;
    // The formulas a line edit reaches; see AdjustFormulas.
    CLineReach m_lineReach;
    bool m_pending = false;
    // The compiled formulas the running load made from a file's text (by
    // their items), until the open decides which of them are kept
    // (KeepUncalculableFormulas); the program's own format stores compiled
    // formulas, which it decided on when it saved them.
    std::unordered_set<const std::uint8_t*> m_loadedTexts;
    bool m_keepingDecided = false;
    // The rows and columns inserted and removed since the open, in order,
    // each with the sheet it changed.
    struct CSourceChange {
        const Spreadsheet::Sheet* sheet = nullptr;
        CReferenceChange change;
    };
    std::vector<CSourceChange> m_sourceChanges;
    std::vector<std::pair<const Spreadsheet::Sheet*, std::u16string>> m_sourceSheetNames;
    // The text with the sheets it names by their names in the source named
    // by their names now.
    std::u16string SourceSheetNamesNow(std::u16string_view text) const;
    // The text with the sheet it names "before" named "now" (quoted where
    // the name needs it); the text itself when it does not name it.
    static std::u16string SheetRenamedIn(std::u16string_view text, std::u16string_view before, std::u16string_view now);
    // The text with each reference to the sheet (its prefix and the cells,
    // range or name after it) written #REF!.
    static std::u16string SheetRemovedIn(std::u16string_view text, std::u16string_view name);
    // Each text that names sheets by the function's answer (see
    // RenameSheetInTexts).
    void RewriteSheetTexts(const std::function<std::u16string(std::u16string_view)>& rewrite);
    // The rule formulas past the table this load noted, and their sheets.
    std::unordered_set<const Spreadsheet::Expression*> m_rulesPastTheTable;
    std::unordered_set<std::uint16_t> m_sheetsOfRulesPastTheTable;
    // The formulas closing the reference cycles the running calculation
    // met, told to the user when it ends (see TellCycles).
    std::vector<std::u16string> m_cyclesFound;
    bool m_ready = false;
    bool m_marking = false;
};

// The pieces of a reference list: a text in brackets is taken without them;
// with a comma the pieces are the texts between commas (empty ones kept),
// else the texts between spaces outside quotes (empty ones skipped); each
// piece is trimmed of spaces.
std::vector<std::u16string> SplitReferenceList(std::u16string_view text);

} // namespace WbLib
