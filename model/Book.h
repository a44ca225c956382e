#pragma once
// The workbook of the model and the root of what a workbook holds: sheets,
// windows, defined names and expressions, shared format tables, number
// formats, theme, VBA project and calculation properties. It keeps the VBA
// side in step (the ThisWorkbook module and a document module per sheet),
// turns cell changes into book notices and gathers the changes made while
// events are off into per-sheet ranges announced when events come back on.
// The logic, VBA and load-and-save layers derive from it and give its hooks
// their meaning.

#include "foundation/CellReference.h"
#include "foundation/Console.h"
#include "foundation/DynamicArray.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/BookEvents.h"
#include "model/BookServices.h"
#include "model/MenuUpdater.h"
#include "model/ProductInfo.h"
#include "model/RichTextCellSource.h"
#include "model/WindowServices.h"
#include "model/vba/BookLink.h"
#include "model/vba/Module.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class DigestedFile;
}

namespace Spreadsheet {

class ArrayFormula;
class Border;
class CellStyle;
class DefinedName;
class Expressions;
class Fill;
class Font;
class Formula;
struct FormattedValue;
class IncrementalStyle;
class Names;
class NumberFormats;
class ReadableStream;
class Stream;
class Style;
class HyperlinkData;
class Window;
class Windows;

namespace Theme {
class Theme;
}
namespace Tables {
class StyleDescriptors;
}
namespace ExternalLinks {
class Links;
}
namespace Print {
class Options;
}
} // namespace Spreadsheet
namespace Utils {
class CStringRef;
}
namespace Spreadsheet {
namespace Vba {
class Project;
}

class CalculationProperties : public EventService::CSender {
public:
    static constexpr std::int32_t Automatic = -4105;
    static constexpr std::int32_t Manual = -4135;

    // A new mode sends CalculationProperties_Changed.
    void SetCalculation(std::int32_t mode);
    std::int32_t Calculation() const noexcept { return calcMode; }

    std::uint8_t calcCompleted = 1;
    std::uint32_t calcId = 0;
    std::int32_t calcMode = Automatic;
    std::uint8_t calcOnSave = 1;
    std::uint8_t concurrentCalc = 1;
    std::uint32_t concurrentManualCount = 0;
    std::uint8_t forceFullCalc = 0;
    std::uint8_t fullCalcOnLoad = 0;
    std::uint8_t fullPrecision = 1;
    // Cycles are iterated only in a book that asks for it.
    std::uint8_t iterate = 0;
    std::uint32_t iterateCount = 100;
    double iterateDelta = 0.001;
    std::uint8_t refMode = 0; // 0 A1, 1 R1C1
};

class Book : public Object,
             public EventService::CReceiver,
             public Menu::Updater,
             public Vba::ModuleOwner,
             public EventService::CSender,
             public BookServices,
             public WindowServices,
             public Vba::BookLink,
             public RichText::CellTextSource {
public:
    static constexpr std::size_t SerialSize = 12;
    static constexpr std::uint16_t NoSheet = 0xFFFF;
    static constexpr std::uint16_t LastNameId = 0xFFFE;
    // Ranges recorded per sheet while events are off before they merge into
    // their bounding range.
    static constexpr std::size_t MaxRecordedRanges = 256;

    Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;
    ~Book() override;

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Book>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
    const Book* GetBook() const override { return nullptr; }
    Book* GetBook() override { return nullptr; }
    void OnModified() override {}
    void Accept(Visitors::Vba::ModuleOwner& visitor) override;
    void Accept(Visitors::Vba::ModuleOwner& visitor) const override;

    // ---- Virtual operations; "hook" means the base does nothing.
    // The value's plain text; the number-format layer applies the format.
    virtual void FormatValue(FormattedValue& result, std::uint16_t numberFormat, const _st_variant& value) const;
    virtual void FormatValue(std::u16string& result, std::uint16_t numberFormat, const _st_variant& value) const;
    // A reference text read with a default sheet, and read on its own: the
    // #REF! reference in the base; the logic layer reads them.
    virtual _st_ref ReferenceFromText(const Utils::CStringRef& text, std::uint16_t defaultSheet) const;
    virtual _st_ref ReferenceFromText(const Utils::CStringRef& text) const;
    virtual void OnParse(const std::u16string& /*text*/) {}
    // The ranges a text lists; none in the base.
    virtual std::vector<_st_range> ParseRanges(const std::u16string& text) const;
    // Sheet-qualified unless bit 1 of the flags is set; R1C1 when bit 2 is.
    // A reference into another book starts with "[n]", its link's position
    // counted from 1.
    std::u16string ReferenceText(const _st_ref& reference, unsigned flags) const override;
    virtual void OnCalculationModeChanged() {}
    // Hands every recorded changed range to the changed-range hook.
    virtual void Calculate(bool full, std::uint16_t sheet);
    virtual void OnCalculationPropertiesChanged() {}
    virtual void OnCalculationHook() {}
    // Stores the flag; clearing it deeply also clears the sheets', the
    // project's and the book-scope names' modified states. Sends Book_Changed.
    void SetModified(bool modified, bool deep) override;
    // False when the user cancelled, or chose to save and the save failed.
    virtual bool AskSave() override;
    // Answers whether the book was saved.
    virtual bool SaveCommand();
    virtual bool LoadFromPath(const std::u16string& path);
    virtual bool LoadFromStream(Stream& stream, const std::u16string& formatName, const std::u16string& name);
    // True cancels closing.
    bool OnBeforeClose() override { return false; }
    // Sends Book_Import.
    virtual void OnImported();
    // Clears the modified state; false drops the book's window.
    virtual bool OnLoaded();
    virtual void BuildBuiltinCellStyles() {}
    // Called once the factory has made the book, every layer built: builds
    // the built-in cell styles and leaves the book unmodified.
    virtual void OnCreated();
    // A new, empty book (not a loaded one) handed to the user: it counts as
    // opened, so that its edits are calculated as an opened book's are.
    void StartEmpty();
    // Called by StartEmpty; the logic layer readies its engine there.
    virtual void OnStartedEmpty() {}
    virtual void ActivateIfNoneActive();
    // Full calculation when asked for on load, then the open procedure.
    virtual void OnOpened();
    // False when the close was stopped.
    virtual bool Close();
    // Lets go of a book whose load failed: nothing of it was shown, so it
    // asks nothing and runs no close procedure, but its windows close (their
    // frames let go of them) and it leaves the books.
    void Discard();
    // Makes the book the application's active book.
    void Activate() override;
    virtual void OnActivation(bool /*active*/) {}
    // Hooks of the load and save layer; each answers whether it succeeded.
    virtual bool Save() { return false; }
    virtual bool SaveAs(const std::u16string& /*path*/) { return false; }
    virtual void OnHook() {}
    virtual bool Import(const std::u16string& /*path*/) { return false; }
    // Saves the user's data; an empty path makes the layer ask for one.
    virtual bool Export(const std::u16string& /*path*/) { return false; }
    virtual void OnChangedRange(const _st_ref& /*reference*/) {}
    // Marks the book modified when the cell is modified.
    virtual void OnCellChangedHook(Cell& cell);
    // Formula texts; empty in the base ("=" and the formula in the logic layer).
    virtual std::u16string FormulaText(const Formula& formula) const;
    virtual std::u16string NameFormulaText(const DefinedName& name) const;
    std::u16string CellFormulaText(const Cell& cell) const override;
    virtual std::u16string ArrayFormulaText(const ArrayFormula& formula) const;
    virtual bool Evaluate() { return false; }
    virtual void OnSheetStructureChanged() {}
    virtual void OnNamesChanged() {}
    virtual void RunOpenProcedure() {}
    // The book is opened without letting its own code run: called by its
    // opener before the load links its project. Held by this book alone.
    virtual void KeepCodeShut() {}

    // ---- Names and paths.
    // The title when it is not empty, else the name.
    const std::u16string& Name() const noexcept { return m_title.empty() ? m_name : m_title; }
    const std::u16string& PlainName() const noexcept { return m_name; }
    // A name that differs ignoring case is stored and sends Book_NameChanged.
    void SetName(const std::u16string& name);
    const std::u16string& Title() const noexcept { return m_title; }
    void SetTitle(const std::u16string& title) { m_title = title; }
    const std::u16string& CodeName() const noexcept { return m_codeName; }
    // Renames the book's document module with it; a name another module of
    // the project has is refused (Exception).
    void SetCodeName(const std::u16string& codeName);
    const std::u16string& DocumentId() const noexcept { return m_documentId; }
    void SetDocumentId(const std::u16string& id) { m_documentId = id; }
    const std::u16string& FullPath() const noexcept { return m_fullPath; }
    // A new path (compared exactly) also names the book after its file name.
    void SetFullPath(const std::u16string& path);
    // The data file the user's data was last imported from or exported to;
    // apart from the path the book itself came from. A change sends
    // Book_NameChanged, as the window's caption shows it.
    const std::u16string& DataFilePath() const noexcept { return m_dataFilePath; }
    void SetDataFilePath(const std::u16string& path);
    // The digest of the data file at DataFileDigestPath() as the book last
    // read or wrote it (0 when it did neither): an export over that path
    // refuses a file another program (another copy of the program) wrote
    // there since, as SourceDigest() does for the book's own file.
    std::uint64_t DataFileDigest() const noexcept { return m_dataFileDigest; }
    const std::u16string& DataFileDigestPath() const noexcept { return m_dataFileDigestPath; }
    void SetDataFileDigest(const std::u16string& path, std::uint64_t digest)
    {
        m_dataFileDigestPath = path;
        m_dataFileDigest = digest;
    }
    // A digest of the bytes of the file at SourceDigestPath(), as the load
    // read them or the last save there wrote them (0 when neither did): a
    // save that reads that file again refuses it when another program has
    // replaced it since. The path goes with it: a book saved under another
    // name is that file's from then on.
    std::uint64_t SourceDigest() const noexcept { return m_sourceDigest; }
    const std::u16string& SourceDigestPath() const noexcept { return m_sourceDigestPath; }
    void SetSourceDigest(const std::u16string& path, std::uint64_t digest)
    {
        m_sourceDigestPath = path;
        m_sourceDigest = digest;
        m_sourceFile.reset();
    }
    // The file at SourceDigestPath() held open since the load read it or the
    // last save there wrote it, its digest the book's: a save reads it
    // through this, so the file deleted, renamed or another put at its path
    // since does not cost the book its save. Null when the book's format
    // reads its file again by path, or no file is held.
    Platform::DigestedFile* SourceFile() const noexcept { return m_sourceFile.get(); }
    // Null takes the digest 0, as when no file was read.
    void SetSourceFile(const std::u16string& path, std::shared_ptr<Platform::DigestedFile> file);
    const std::vector<std::uint8_t>& Serial() const noexcept { return m_serial; }
    void SetSerial(std::vector<std::uint8_t> serial) { m_serial = std::move(serial); }
    // The book counts its dates from 1 January 1904 (serial 0) instead of
    // 1 January 1900 (serial 1); its loader says so, its cells keep their serials.
    bool UsesDate1904() const noexcept { return m_date1904; }
    void SetDate1904(bool date1904) noexcept { m_date1904 = date1904; }

    // ---- Life cycle.
    // What a BookHandle watches: it expires when the book goes.
    std::weak_ptr<const void> Life() const { return m_life; }
    // Completes a load: a window when there is none, the first one active.
    void Load();
    // Shows the windows, activates the book, sets the opened flag and sends
    // Book_Open, then the opened notice.
    void Open();
    bool IsOpened() const override { return m_opened != 0; }
    bool IsModified() const noexcept { return m_modified != 0; }
    // Saves the user's data to the path; the program's own file is never a
    // target, so that path makes the layer ask for another.
    bool ExportData(const std::u16string& path);
    // Hands the whole book and the options to the application's PrintOut.
    void PrintOut(const Print::Options& options);

    // ---- Windows.
    Window* ActiveWindow() const;
    // A place link selects in the active window; an address goes to the
    // application.
    void FollowHyperlink(HyperlinkData& link);
    void SetActiveWindow(Window* window) override;
    void RemoveWindow(Window* window) override;
    Windows& GetWindows() override { return *m_windows; }

    // ---- Parts.
    Sheets& GetSheets() override { return *m_sheets; }
    const Sheets& GetSheets() const { return *m_sheets; }
    Names& GetNames() { return *m_names; }
    Expressions& GetExpressions() { return *m_expressions; }
    // The other books and add-ins that references of this book point into.
    ExternalLinks::Links& GetExternalLinks() const { return *m_externalLinks; }
    NumberFormats& GetNumberFormats() { return *m_numberFormats; }
    const NumberFormats& GetNumberFormats() const { return *m_numberFormats; }
    void SetNumberFormats(SharedPtr<NumberFormats> formats);
    Theme::Theme* GetTheme() const { return m_theme.Get(); }
    Vba::Project& GetProject() { return *m_project; }
    Console& GetConsole() { return *m_console; }
    CalculationProperties& GetCalculationProperties() { return m_calculation; }
    DynamicArray<Border>& Borders() { return *m_borders; }
    DynamicArray<Fill>& Fills() { return *m_fills; }
    DynamicArray<Font>& Fonts() { return *m_fonts; }
    DynamicArray<Style>& Styles() { return *m_styles; }
    DynamicArray<Style>& CellStyleFormats() { return *m_cellStyleFormats; }
    DynamicArray<CellStyle>& CellStyles() { return *m_cellStyles; }
    DynamicArray<IncrementalStyle>& IncrementalStyles() { return *m_incrementalStyles; }
    // The looks conditional formats compute for cells (a scale's colour, an
    // icon), one shared record per look. They live apart from the partial
    // formats above, which are the file's: computing looks never fills that
    // 16-bit table, and a save does not write them.
    std::unordered_map<std::uint64_t, SharedPtr<IncrementalStyle>>& MadeLooks() { return m_madeLooks; }
    // The table-style definitions; a stylesheet load leaves them as they are.
    Tables::StyleDescriptors& TableStyleDescriptors() const { return *m_tableStyleDescriptors; }

    // ---- Defined names.
    std::uint32_t HighestNameId() const noexcept { return m_highestNameId; }
    // An identifier no name of the book or its sheets uses: one past the
    // highest while that fits, else the lowest free one. Throws
    // Spreadsheet::Exception when every identifier is taken.
    std::uint16_t NewNameId() const;

    // ---- Functions the formula compiler met but did not know.
    std::uint16_t RegisterFunctionName(const std::u16string& name);
    // The shared empty name for an index out of range.
    const std::u16string& FunctionName(std::uint16_t index) const;
    const std::vector<std::u16string>& FunctionNames() const noexcept { return m_functionNames; }

    // ---- The product record the book file carries.
    const ProductInfo& Product() const noexcept { return m_product; }
    void SetProduct(const ProductInfo& product) { m_product = product; }

    // ---- Changes made while events were off.
    const std::vector<ChangedRanges>& RecordedChanges() const noexcept { return m_changedRanges; }

    // ---- BookServices, WindowServices and the VBA project's link.
    Book* AsBook() override { return this; }
    const Book* AsBook() const override { return this; }
    void MarkModified() override;
    void ActivateSheet(Sheet& sheet) override;
    void OnCellChanged(Cell& cell) override;
    _st_ref ResolveReference(const std::u16string& text) const override;
    std::uint8_t StyleNumberFormatKind(std::uint16_t styleIndex) const override;
    void AddStyleReference(std::uint16_t styleIndex) override;
    void AddStyleReferences(std::uint16_t styleIndex, std::uint32_t count) override;
    void ReleaseStyleUse(std::uint16_t styleIndex) override;
    ViewFactory& GetViewFactory() override;
    const EventService::CSender* BookSender() const override { return this; }
    const EventService::CSender* SheetsSender() const override;
    bool IsBeforeSaveEvent(const EventService::CEvent& event) const override
    {
        return event.GetId() == EventTypes::Book_BeforeSave;
    }
    Book* LinkedBook() override { return this; }
    // Rich texts linked to a cell read it here: the displayed text of the
    // cell's value, refreshed when the cell changes or the book recalculates.
    const EventService::CSender* TextSender() const override { return this; }
    bool CellDisplayText(const _st_address& address, std::u16string& text) const override;
    RichText::CellTextChange DescribeEvent(const EventService::CEvent& event) const override;
    _st_ref ResolveReference(std::u16string_view text) const override;
    std::uint16_t CodePage() const override;

    // Command state: the data-export commands are the book's own, the rest
    // its active window's.
    void UpdateControl(Menu::Control& control) override;

    void OnEventFired(const EventService::CEvent& event) override;

private:
    void AddDocumentModule(Vba::ModuleOwner& owner, const std::u16string& name, std::u16string_view classId);
    void RecordChange(std::uint16_t sheet, const _st_range& range);
    void AnnounceRecordedChanges();
    std::u16string ExternalReferenceText(const _st_ref& reference, bool r1c1) const;
    void FireSimple(EventService::EventId id);

    std::u16string m_name;
    std::u16string m_codeName = u"ThisWorkbook";
    std::u16string m_title;
    std::u16string m_documentId;
    std::u16string m_fullPath;
    std::vector<std::uint8_t> m_serial;
    std::uint64_t m_sourceDigest = 0;
    std::u16string m_sourceDigestPath;
    std::shared_ptr<Platform::DigestedFile> m_sourceFile;
    bool m_date1904 = false;
    SharedPtr<Sheets> m_sheets;
    SharedPtr<DynamicArray<Border>> m_borders;
    SharedPtr<DynamicArray<Fill>> m_fills;
    SharedPtr<DynamicArray<Font>> m_fonts;
    SharedPtr<DynamicArray<Style>> m_styles;
    SharedPtr<DynamicArray<Style>> m_cellStyleFormats;
    SharedPtr<DynamicArray<CellStyle>> m_cellStyles;
    SharedPtr<DynamicArray<IncrementalStyle>> m_incrementalStyles;
    std::unordered_map<std::uint64_t, SharedPtr<IncrementalStyle>> m_madeLooks;
    SharedPtr<Tables::StyleDescriptors> m_tableStyleDescriptors;
    SharedPtr<Console> m_console;
    SharedPtr<Names> m_names;
    std::uint32_t m_highestNameId = 0;
    SharedPtr<Expressions> m_expressions;
    SharedPtr<ExternalLinks::Links> m_externalLinks;
    SharedPtr<NumberFormats> m_numberFormats;
    SharedPtr<Theme::Theme> m_theme;
    SharedPtr<Vba::Project> m_project;
    SharedPtr<Windows> m_windows;
    Window* m_activeWindow = nullptr;
    std::map<std::u16string, std::uint16_t> m_functionIndex;
    std::vector<std::u16string> m_functionNames;
    CalculationProperties m_calculation;
    std::u16string m_dataFilePath;
    std::uint64_t m_dataFileDigest = 0;
    std::u16string m_dataFileDigestPath;
    ProductInfo m_product;
    std::uint8_t m_opened = 0;
    bool m_closing = false;
    std::vector<ChangedRanges> m_changedRanges;
    std::shared_ptr<const void> m_life = std::make_shared<char>();
};

// Collection of the application's open books.
class Books : public Object, public ObjectCollection<Book, SharedPtr<Book>> {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
};

// Each range's text joined by single spaces; bit 2 of the flags chooses R1C1.
std::u16string RangesToText(const std::vector<_st_range>& ranges, unsigned flags);

} // namespace Spreadsheet
