#pragma once
// One load of a package into a book: the ZIP archive, the relationships of
// the part being read, the sheets in workbook order and the defined-name
// formulas that wait until every sheet exists. Part loaders receive it.

#include "storage/xlsx/PartXml.h"
#include "storage/xlsx/SheetDataStream.h"

#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/ArrayFormulas.h"
#include "model/Names.h"
#include "model/RichText.h"
#include "platform/Zip.h"
#include "workbook/LoadBudget.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Book;
class Datasheet;
class Sheet;
} // namespace Spreadsheet

struct XlsmRelation {
    std::u16string id;
    std::u16string typeName;  // the Type after its last "/"
    std::u16string type;
    std::u16string target;
    std::u16string targetMode;
    size_t order = 0;  // its place among the part's relationships
};

// The relationships of one part by Id. Ids are compared with their case, and
// of an Id given twice the first stands, as other readers take them; an Id in
// another case finds the one relationship it could mean through an index
// built as the part is read, so every look-up is one search however many
// relationships the part has.
class XlsmRelations {
public:
    using Map = std::map<std::u16string, XlsmRelation>;
    void Add(XlsmRelation relation);
    const XlsmRelation* Find(std::u16string_view id) const;
    Map::const_iterator begin() const { return m_byId.begin(); }
    Map::const_iterator end() const { return m_byId.end(); }
    size_t size() const { return m_byId.size(); }
    bool empty() const { return m_byId.empty(); }
    void clear()
    {
        m_byId.clear();
        // A fresh table, not a cleared one: clearing keeps, and zeroes, every
        // bucket of the largest map it held (the workbook's, of every sheet),
        // and the map is cleared once for each sheet.
        m_byFoldedId = {};
    }

private:
    Map m_byId;
    // Upper-cased Id -> the one Id so spelt; empty where two Ids are.
    std::unordered_map<std::u16string, std::u16string> m_byFoldedId;
};

class CXlsmStgLoader {
public:
    explicit CXlsmStgLoader(Spreadsheet::Book& book, const Platform::ZipLimits& limits = {});

    // The load driver over a file, or over a package in memory (where
    // names the package in messages). Failures are Serialization::CException.
    void Load(const std::u16string& path);
    void Load(std::vector<uint8_t> bytes, const std::u16string& where);

    // The entry's text, in UTF-8 where the part was written in UTF-16;
    // nullopt when the package has no entry of that name (looked up ignoring
    // case). With a counter, read a piece at a time and counted as it grows.
    std::optional<std::string> ReadPart(std::u16string_view entry, Xlsm::Load::CStartTagCounter* counter = nullptr);
    // The entry's bytes as the package holds them (a picture, an embedded
    // object, a binary part), found and failing as ReadPart's.
    std::optional<std::string> ReadPartBytes(std::u16string_view entry,
                                             Xlsm::Load::CStartTagCounter* counter = nullptr);
    // The entry's text in pieces; null when the package has no such entry.
    // Never held whole, so the entry-size limit does not apply; the total
    // does. Failures to read throw as ReadPart's do.
    std::unique_ptr<Xlsm::Load::CPartPieces> OpenPart(std::u16string_view entry);
    // Refuses, before any of it is read, a part that the given number of
    // passes over it would take past the limit on the bytes unpacked from
    // the package, naming its size and the limit.
    void RefusePassesPastTheLimit(std::u16string_view entry, unsigned passes);
    // Reads the entry and hands its text to the part loader, called as
    // load(loader, text); a missing entry calls nothing.
    template <class PartLoader>
    void LoadPart(std::u16string_view entry, PartLoader&& load)
    {
        if (auto text = ReadPart(entry))
            load(*this, *text);
    }
    // Parses a part's text, its line ends read as XML reads them; a text
    // that is no XML throws naming the part and the offset where it broke.
    static std::unique_ptr<Xlsm::Xml::CPart> ParsePart(std::u16string_view entry, std::string text);
    // The same for a VML part, whose text boxes hold unclosed "<br>" tags.
    static std::unique_ptr<Xlsm::Xml::CPart> ParseVmlPart(std::u16string_view entry, const std::string& text);
    // The part parsed; null when the package has no such entry.
    std::unique_ptr<Xlsm::Xml::CPart> ReadXmlPart(std::u16string_view entry);
    // The same, null also for an entry that holds nothing but white space.
    std::unique_ptr<Xlsm::Xml::CPart> ReadFilledXmlPart(std::u16string_view entry);
    // A table part as ReadFilledXmlPart reads it, with its table element
    // (null when it has none): the one the look for later sheets' tables
    // parsed, handed over once, or read afresh.
    struct TablePart {
        std::unique_ptr<Xlsm::Xml::CPart> part;
        Xlsm::Xml::CElement root;
    };
    TablePart TakeTablePart(std::u16string_view entry);
    // Adds the relationships of the part (from its "_rels" part) to the map.
    void ReadRelations(std::u16string_view partPath, XlsmRelations& map);
    // Replaces the relationship map with the relationships of the part.
    void LoadRelations(std::u16string_view partPath);
    // The package path of the first relationship of the type in the map of
    // the source part's relationships whose part the package holds (of none
    // that does, the first); usual when it has none.
    std::u16string RelatedPart(std::u16string_view source, const XlsmRelations& map,
                                      std::u16string_view typeName, std::u16string_view usual);
    const XlsmRelation* FindRelation(std::u16string_view id) const;
    static const XlsmRelation* FindRelation(const XlsmRelations& map, std::u16string_view id) { return map.Find(id); }

    struct SheetEntry {
        uint16_t index;
        std::u16string part;  // the part its relationship targets, resolved
    };
    struct DeferredFormula {
        Spreadsheet::SharedPtr<Spreadsheet::DefinedName> name;
        std::u16string formula;
    };
    // A cell whose formula names a table the book does not hold yet (one of
    // a later sheet), or the first cell of such an array formula: it keeps
    // its text and the file's value until every sheet's tables are in, then
    // is compiled.
    struct DeferredCell {
        Spreadsheet::Datasheet* sheet;
        int32_t row, column;
        Spreadsheet::SharedPtr<Spreadsheet::ArrayFormula> array = {};
    };

    Spreadsheet::Book& book;
    std::vector<SheetEntry> sheets;
    // Filled by the shared-strings step, read by the cell loader. Held as
    // values: every cell showing a string shares its text.
    std::vector<_st_variant> strings;
    // Beside each shared string, its runs; null for a plain string.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>> richStrings;
    XlsmRelations relations;
    // The part whose relationships the map holds: targets are relative to it.
    std::u16string relationsPart;
    std::vector<DeferredFormula> deferred;
    std::vector<DeferredCell> deferredCells;
    // The names (upper-cased) of the tables of the sheets not read yet: a
    // formula naming one, bare or with items, waits for it.
    std::set<std::u16string> laterTables;
    // The names the file spells without the prefix of the built-in name
    // their text is (a plain "Print_Area"): the file's own built-in name of
    // that text in the scope takes their place, wherever it stands.
    std::set<const Spreadsheet::DefinedName*> plainBuiltInNames;
    // For each sheet name given twice (upper-cased), the number the next
    // rename tries.
    std::map<std::u16string, unsigned> nextSheetNumber;
    // The code name the sheet part being read gives its sheet; the names
    // of all sheets are applied together once every part is read.
    std::u16string sheetCodeName;
    // Groups of a drawing nested deeper than this keep no deeper members.
    unsigned maxGroupDepth = 64;
    // The empty data-point slots that the chart parts of the book may still
    // make: a point's index grows its series up to it, so without a budget a
    // small part could ask for gigabytes of slots. Points past it are dropped.
    size_t chartPointSlots = size_t{1} << 22;
    // The bytes a worksheet part is inflated in at a time while its rows
    // are read.
    size_t partPieceSize = size_t{64} << 10;
    // The cells and shared strings the load has made, against the budget.
    WbLib::CLoadBudget budget;

private:
    void Run();
    void RunSteps();
    // Refuses a package with two parts of a kind it holds one of (workbook,
    // shared strings, styles, theme, VBA project), related or listed by
    // content type.
    void RefuseTwinSingleParts(const XlsmRelations& packageRelations, std::u16string_view workbookPart,
                               const XlsmRelations& bookRelations);
    void LoadSheets();
    void NoteLaterTables();
    void LoadSheet(size_t position, Spreadsheet::Sheet& sheet);
    void RunDeferredFormulas();
    void LoadVbaProject(std::u16string_view part);

    std::optional<Platform::ZipReader> m_zip;
    Platform::ZipLimits m_limits;
    // The table parts the look for later sheets' tables read (by the
    // package entry the path finds), each kept for the sheet's load that reads it, so
    // that no part is read and parsed twice; a part it could not read, or
    // that holds no table, is kept as none, and read afresh.
    std::map<size_t, TablePart> m_noticedTableParts;
    // Beside each entry of sheets, the relationships of its part that look
    // read, for the sheet's load; none where it read none.
    std::vector<std::optional<XlsmRelations>> m_noticedSheetRelations;
};

// Puts the loader's relationships back however the reading of another
// part's relationships ends. They are moved aside, not copied: a sheet of
// many controls or charts sets its map aside once for each of them.
class CXlsmRelationsScope {
public:
    explicit CXlsmRelationsScope(CXlsmStgLoader& loader)
        : m_loader(loader), m_relations(std::move(loader.relations)), m_part(std::move(loader.relationsPart))
    {
        m_loader.relations.clear();
        m_loader.relationsPart.clear();
    }
    ~CXlsmRelationsScope()
    {
        m_loader.relations = std::move(m_relations);
        m_loader.relationsPart = std::move(m_part);
    }
    CXlsmRelationsScope(const CXlsmRelationsScope&) = delete;
    CXlsmRelationsScope& operator=(const CXlsmRelationsScope&) = delete;

private:
    CXlsmStgLoader& m_loader;
    XlsmRelations m_relations;
    std::u16string m_part;
};
