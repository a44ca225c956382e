// The table parts, drawings and comments a worksheet part relates to are
// copied from the source file: rows and columns inserted or removed since
// the open move a table's range and filter, a drawing's cell anchors and a
// comment's cell (with its note) as the book moved its cells, so that the
// saved table covers the cells it covered, a picture stands by the cells it
// stood by and a comment belongs to its cell.

#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Package.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/Targets.h"
#include "storage/xlsx/WorksheetPart.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "workbook/BookImpl.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;
using XmlLib::Parser::NodePtr;

namespace {

// Attribute and text edits of one part, applied from its last element
// back, so that no edit moves an element a later one names.
class CPartEdits {
public:
    void Attribute(const CElement& element, const char* name, std::string text)
    {
        m_edits.push_back({element.Entry(), name, std::move(text), false});
    }
    void Text(const CElement& element, std::string text) { m_edits.push_back({element.Entry(), nullptr, std::move(text), false}); }
    void Remove(const CElement& element) { m_edits.push_back({element.Entry(), nullptr, {}, true}); }
    // A new element of the parent's namespace with the attributes, placed
    // before the given child, or after the parent's children when there is
    // none. New elements before the same child keep the order they came in.
    void Insert(const CElement& parent, const CElement& before, std::string local,
                std::vector<std::pair<std::string, std::string>> attributes)
    {
        m_inserts.push_back({parent.Entry(), before ? std::optional(before.Entry()) : std::nullopt,
                             parent.Prefix().empty() ? local : std::string(parent.Prefix()) + ":" + local,
                             std::move(attributes)});
        m_edits.push_back({before ? before.Entry() : parent.Entry(), nullptr, {}, false, m_inserts.size()});
    }
    bool Empty() const { return m_edits.empty(); }

    void Apply(const Xml::CPart& part)
    {
        // An element inserted before another takes its place: the other's
        // own edits come first, and of the elements inserted before it the
        // last comes first, so that each later one goes before the one
        // inserted after it. Appended ones come in their order.
        const auto rank = [&](const CEdit& edit) -> std::int64_t {
            if (edit.insert == 0)
                return -1;
            return m_inserts[edit.insert - 1].before ? -static_cast<std::int64_t>(edit.insert)
                                                     : static_cast<std::int64_t>(edit.insert);
        };
        std::stable_sort(m_edits.begin(), m_edits.end(), [&](const CEdit& a, const CEdit& b) {
            if (a.entry != b.entry)
                return a.entry > b.entry;
            const bool aInsert = a.insert != 0, bInsert = b.insert != 0;
            if (aInsert != bInsert)
                return !aInsert;
            return aInsert && rank(a) < rank(b);
        });
        for (const CEdit& edit : m_edits) {
            if (edit.insert != 0) {
                const CInsert& insert = m_inserts[edit.insert - 1];
                NodePtr parent = Xml::NodeOf(CElement(&part, insert.parent));
                NodePtr before = insert.before ? Xml::NodeOf(CElement(&part, *insert.before)) : NodePtr();
                if (!parent || !parent->IsValid())
                    continue;
                NodePtr added = parent->InsertChild(insert.name, before);
                if (!added)
                    continue;
                for (const auto& [name, value] : insert.attributes)
                    added->SetAttributeText(name, Xml::Wide(value));
                added->Commit();
                continue;
            }
            NodePtr node = Xml::NodeOf(CElement(&part, edit.entry));
            if (!node || !node->IsValid())
                continue;
            if (edit.remove) {
                if (NodePtr parent = node->Parent())
                    parent->RemoveChild(node);
                continue;
            }
            if (edit.attribute)
                node->SetAttributeText(edit.attribute, Xml::Wide(edit.text));
            else
                node->SetValue(_st_variant(Xml::Wide(edit.text)));
            node->Commit();
        }
    }

private:
    struct CEdit {
        std::uint32_t entry;
        const char* attribute;
        std::string text;
        bool remove;
        std::size_t insert = 0;  // 1 + the index of an insert
    };
    struct CInsert {
        std::uint32_t parent;
        std::optional<std::uint32_t> before;
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
    };
    std::vector<CEdit> m_edits;
    std::vector<CInsert> m_inserts;
};

// Edits a part through the function, which fills the edits from the
// parsed part; the part's text is made again only when something changed.
template <class Collect>
void EditPart(CDataFile& part, Collect&& collect)
{
    if (!part.Document())
        return;
    {
        const Xml::CPart parsed(part.Document());
        CPartEdits edits;
        collect(parsed, edits);
        if (edits.Empty())
            return;
        edits.Apply(parsed);
    }
    part.Document()->Text();
}

std::string RangeText(const _st_range& range) { return Xml::Narrow(range.ToString()); }

// The columns of a table: one whose column went goes, and each column
// inserted inside the range gets one of its own (a new id, and a name none
// of the others has, compared without case), so that the list stays one
// column for each column of the range.
void MoveTableColumns(const CElement& table, const _st_range& source, const _st_range& now,
                      const Spreadsheet::Datasheet& sheet, const WbLib::CBookImpl& impl, CPartEdits& edits)
{
    const CElement columns = table.Child(MainNs, "tableColumns");
    if (!columns)
        return;
    const std::vector<CElement> list = columns.Children(MainNs, "tableColumn");
    std::vector<std::optional<CElement>> standing(static_cast<std::size_t>(now.last.column - now.first.column + 1));
    std::int64_t lastId = 0;
    std::set<std::u16string> names;
    for (std::size_t k = 0; k < list.size(); ++k) {
        lastId = std::max<std::int64_t>(lastId, Xml::ToInteger(list[k].AttributeOr(NoNs, "id")).value_or(0));
        const std::int32_t column = impl.SourceLineNow(source.first.column + static_cast<std::int32_t>(k), false, sheet);
        if (column < now.first.column || column > now.last.column || standing[column - now.first.column]) {
            edits.Remove(list[k]);
            continue;
        }
        standing[column - now.first.column] = list[k];
        names.insert(::Utils::ToLower(Xml::Wide(list[k].AttributeOr(NoNs, "name"))));
    }
    int named = 0;
    for (std::size_t k = 0; k < standing.size(); ++k) {
        if (standing[k])
            continue;
        std::string name;
        do
            name = "Column" + std::to_string(++named);
        while (!names.insert(::Utils::ToLower(Xml::Wide(name))).second);
        CElement before;
        for (std::size_t next = k + 1; next < standing.size() && !before; ++next)
            if (standing[next])
                before = *standing[next];
        edits.Insert(columns, before, "tableColumn", {{"id", std::to_string(++lastId)}, {"name", name}});
    }
    if (standing.size() != list.size() || columns.AttributeOr(NoNs, "count") != std::to_string(standing.size()))
        edits.Attribute(columns, "count", std::to_string(standing.size()));
}

} // namespace

std::optional<std::int64_t> Save::FilterColumnNow(std::int64_t column, const _st_range& source, const _st_range& now,
                                                  const Spreadsheet::Sheet& sheet, const WbLib::CBookImpl& impl)
{
    if (column < 0 || column >= std::int64_t{source.last.column} - source.first.column + 1)
        return column;  // not one of the range's: left as the file had it
    const std::int32_t line = impl.SourceLineNow(source.first.column + static_cast<std::int32_t>(column), false, sheet);
    if (line < now.first.column || line > now.last.column)
        return std::nullopt;
    return line - now.first.column;
}

namespace {

// A filter's columns (by their place in its range) follow their columns;
// one whose column went goes.
void MoveFilterColumns(const CElement& filter, const _st_range& source, const _st_range& now,
                       const Spreadsheet::Datasheet& sheet, const WbLib::CBookImpl& impl, CPartEdits& edits)
{
    for (const CElement& column : filter.Children(MainNs, "filterColumn")) {
        const auto id = Xml::ToInteger(column.AttributeOr(NoNs, "colId"));
        if (!id)
            continue;
        if (const auto moved = Save::FilterColumnNow(*id, source, now, sheet, impl); !moved)
            edits.Remove(column);
        else if (*moved != *id)
            edits.Attribute(column, "colId", std::to_string(*moved));
    }
}

// A table part: its range, its columns and its filter's follow the cells.
// A table whose header row went has no header row from then on (a filter
// needs one), one whose totals row went has no totals row; a table whose
// cells all went is dropped, and true says so.
bool MoveTable(CDataFile& part, Spreadsheet::Datasheet& sheet, WbLib::CBookImpl& impl)
{
    bool dropped = false;
    EditPart(part, [&](const Xml::CPart& parsed, CPartEdits& edits) {
        const CElement table = parsed.Root(MainNs, "table");
        const std::string ref = table.AttributeOr(NoNs, "ref");
        const std::vector<_st_range> source = Load::SheetRanges(*sheet.GetBook(), sheet.SheetIndex(), ref);
        if (source.size() != 1)
            return;
        const std::vector<_st_range> now = impl.SourceRangesNow(source, sheet);
        if (now.empty()) {
            dropped = true;
            return;
        }
        if (now.front() != source.front())
            edits.Attribute(table, "ref", RangeText(now.front()));
        MoveTableColumns(table, source.front(), now.front(), sheet, impl, edits);
        const auto headers = Xml::ToInteger(table.AttributeOr(NoNs, "headerRowCount"));
        const bool hasHeader = !headers || *headers != 0;
        const bool headerWent = hasHeader && impl.SourceLineNow(source.front().first.row, true, sheet) < 0;
        if (headerWent)
            edits.Attribute(table, "headerRowCount", "0");
        const auto totals = Xml::ToInteger(table.AttributeOr(NoNs, "totalsRowCount"));
        const bool totalsWent = totals && *totals > 0 && impl.SourceLineNow(source.front().last.row, true, sheet) < 0;
        if (totalsWent)
            edits.Attribute(table, "totalsRowCount", "0");
        if (const CElement filter = table.Child(MainNs, "autoFilter")) {
            const std::vector<_st_range> filtered = Load::SheetRanges(*sheet.GetBook(), sheet.SheetIndex(),
                                                                      filter.AttributeOr(NoNs, "ref"));
            std::vector<_st_range> filteredNow = filtered.size() == 1 ? impl.SourceRangesNow(filtered, sheet)
                                                                       : std::vector<_st_range>{};
            // Without its totals row the table's last row is a data row
            // the filter reaches.
            if (totalsWent && filteredNow.size() == 1)
                filteredNow.front().last.row = now.front().last.row;
            if (headerWent || filteredNow.size() != 1) {
                edits.Remove(filter);
            } else {
                if (filteredNow.front() != filtered.front())
                    edits.Attribute(filter, "ref", RangeText(filteredNow.front()));
                MoveFilterColumns(filter, filtered.front(), filteredNow.front(), sheet, impl, edits);
            }
        }
        if (now.front() != source.front())
            if (const CElement sort = table.Child(MainNs, "sortState"))
                edits.Remove(sort);  // its ranges named the rows as they were
    });
    return dropped;
}

// A cell marker of an anchor (col, colOff, row, rowOff) moved to its cell
// now; an offset into a line that went is dropped with the line.
void MoveMarker(const CElement& marker, _st_point now, _st_point before, const Spreadsheet::Datasheet& sheet,
                const WbLib::CBookImpl& impl, CPartEdits& edits)
{
    const auto edit = [&](const char* line, const char* offset, std::int32_t value, std::int32_t was, bool rows) {
        if (value == was)
            return;
        edits.Text(marker.Child(Xml::SheetDrawingNs, line), std::to_string(value));
        if (impl.SourceLineNow(was, rows, sheet) < 0)
            if (const CElement into = marker.Child(Xml::SheetDrawingNs, offset))
                edits.Text(into, "0");
    };
    edit("col", "colOff", now.column, before.column, false);
    edit("row", "rowOff", now.row, before.row, true);
}

std::optional<_st_point> MarkerCell(const CElement& marker)
{
    const auto column = Xml::ToInteger(marker.Child(Xml::SheetDrawingNs, "col").Text());
    const auto row = Xml::ToInteger(marker.Child(Xml::SheetDrawingNs, "row").Text());
    if (!column || !row || *column < 0 || *row < 0 || *column > _st_range::LastColumn || *row > _st_range::LastRow)
        return std::nullopt;
    return _st_point(static_cast<std::int32_t>(*row), static_cast<std::int32_t>(*column));
}

// The anchors of a drawing part: a two-cell anchor moves each corner with
// its cell (so it stretches and shrinks with the lines inside it), a
// one-cell anchor and one that moves without sizing keep their size and
// move by their first cell; absolute ones stay.
void MoveDrawing(CDataFile& part, Spreadsheet::Datasheet& sheet, WbLib::CBookImpl& impl)
{
    EditPart(part, [&](const Xml::CPart& parsed, CPartEdits& edits) {
        // Anchors stand in the drawing, or in each choice of an alternate
        // content (and its fallback): every copy moves alike.
        std::vector<CElement> anchors;
        for (const CElement& child : parsed.Root(Xml::SheetDrawingNs, "wsDr").Children()) {
            if (!child.Is(Xml::CompatibilityNs, "AlternateContent")) {
                anchors.push_back(child);
                continue;
            }
            for (const CElement& branch : child.Children())
                if (branch.Is(Xml::CompatibilityNs, "Choice") || branch.Is(Xml::CompatibilityNs, "Fallback"))
                    for (const CElement& anchor : branch.Children())
                        anchors.push_back(anchor);
        }
        for (const CElement& anchor : anchors) {
            const bool twoCell = anchor.Is(Xml::SheetDrawingNs, "twoCellAnchor");
            if (!twoCell && !anchor.Is(Xml::SheetDrawingNs, "oneCellAnchor"))
                continue;
            const std::string editAs = anchor.AttributeOr(NoNs, "editAs");
            if (editAs == "absolute")
                continue;
            const CElement from = anchor.Child(Xml::SheetDrawingNs, "from");
            const std::optional<_st_point> first = MarkerCell(from);
            if (!first)
                continue;
            const _st_point firstNow = impl.SourceCellNow(*first, sheet);
            MoveMarker(from, firstNow, *first, sheet, impl, edits);
            const CElement to = anchor.Child(Xml::SheetDrawingNs, "to");
            const std::optional<_st_point> last = twoCell ? MarkerCell(to) : std::nullopt;
            if (!last)
                continue;
            _st_point lastNow = impl.SourceCellNow(*last, sheet);
            if (editAs == "oneCell")
                lastNow = _st_point(firstNow.row + (last->row - first->row),
                                    firstNow.column + (last->column - first->column));
            MoveMarker(to, lastNow, *last, sheet, impl, edits);
        }
    });
}

// A cell of an "A1" text; nullopt for any other text.
std::optional<_st_point> CellOf(Spreadsheet::Datasheet& sheet, std::string_view text)
{
    const std::vector<_st_range> cells = Load::SheetRanges(*sheet.GetBook(), sheet.SheetIndex(), text);
    if (cells.size() != 1 || !cells.front().IsSingleCell())
        return std::nullopt;
    return cells.front().first;
}

// Each element's "ref" cell follows its cell; one whose cell went goes, as
// its cell's value did.
template <class Elements>
void MoveCellRefs(const Elements& elements, CPartEdits& edits, Spreadsheet::Datasheet& sheet, WbLib::CBookImpl& impl)
{
    for (const CElement& element : elements) {
        const std::optional<_st_point> cell = CellOf(sheet, element.AttributeOr(NoNs, "ref"));
        if (!cell)
            continue;
        const std::vector<_st_range> now = impl.SourceRangesNow({_st_range(*cell)}, sheet);
        if (now.empty())
            edits.Remove(element);
        else if (now.front().first != *cell)
            edits.Attribute(element, "ref", RangeText(now.front()));
    }
}

// The comments of a comments part follow their cells.
void MoveComments(CDataFile& part, Spreadsheet::Datasheet& sheet, WbLib::CBookImpl& impl)
{
    EditPart(part, [&](const Xml::CPart& parsed, CPartEdits& edits) {
        MoveCellRefs(parsed.Root(MainNs, "comments").Child(MainNs, "commentList").Children(MainNs, "comment"), edits, sheet, impl);
    });
}

// The threaded comments of a sheet follow their cells as its comments do
// (the comments part holds their plain copies, which other programs match
// by cell); a thread whose cell went goes, replies and all.
void MoveThreadedComments(CDataFile& part, Spreadsheet::Datasheet& sheet, WbLib::CBookImpl& impl)
{
    constexpr std::string_view ThreadsNs = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";
    EditPart(part, [&](const Xml::CPart& parsed, CPartEdits& edits) {
        MoveCellRefs(parsed.Root(ThreadsNs, "ThreadedComments").Children(ThreadsNs, "threadedComment"), edits, sheet, impl);
    });
}

// The notes of a legacy drawing (the boxes the comments show in) follow
// their cells as the comments do: the note's row and column, and its box
// by as many lines as its cell moved.
void MoveNotes(CDataFile& part, Spreadsheet::Datasheet& sheet, WbLib::CBookImpl& impl)
{
    EditPart(part, [&](const Xml::CPart& parsed, CPartEdits& edits) {
        // The top element has no namespace of its own ("xml").
        CElement top = parsed.Document() && parsed.Document()->EntryCount() != 0 ? CElement(&parsed, 0) : CElement();
        if (top && top.QualifiedName() == "?xml") {
            const std::vector<CElement> children = top.Children();
            top = children.empty() ? CElement() : children.front();
        }
        for (const CElement& shape : top.Children(Xml::VmlNs, "shape")) {
            const CElement data = shape.Child(Xml::VmlExcelNs, "ClientData");
            if (data.AttributeOr(NoNs, "ObjectType") != "Note")
                continue;
            const CElement rowElement = data.Child(Xml::VmlExcelNs, "Row");
            const CElement columnElement = data.Child(Xml::VmlExcelNs, "Column");
            const auto row = Xml::ToInteger(rowElement.Text());
            const auto column = Xml::ToInteger(columnElement.Text());
            if (!row || !column || *row < 0 || *column < 0 || *row > _st_range::LastRow || *column > _st_range::LastColumn)
                continue;
            const _st_point cell(static_cast<std::int32_t>(*row), static_cast<std::int32_t>(*column));
            const std::vector<_st_range> now = impl.SourceRangesNow({_st_range(cell)}, sheet);
            if (now.empty()) {
                edits.Remove(shape);
                continue;
            }
            const _st_point moved = now.front().first;
            if (moved == cell)
                continue;
            edits.Text(rowElement, std::to_string(moved.row));
            edits.Text(columnElement, std::to_string(moved.column));
            // Left column, offset, top row, offset, right column, offset,
            // bottom row, offset.
            const CElement anchor = data.Child(Xml::VmlExcelNs, "Anchor");
            std::vector<std::int64_t> values;
            const std::string text = anchor.Text();
            for (std::size_t at = 0; at <= text.size();) {
                const std::size_t comma = std::min(text.find(',', at), text.size());
                const auto value = Xml::ToInteger(std::string_view(text).substr(at, comma - at));
                if (!value)
                    break;
                values.push_back(*value);
                at = comma + 1;
            }
            if (values.size() != 8)
                continue;
            const std::int64_t down = moved.row - cell.row, across = moved.column - cell.column;
            std::string box;
            for (std::size_t k = 0; k < values.size(); ++k) {
                const std::int64_t shift = k % 2 != 0 ? 0 : k % 4 == 0 ? across : down;
                box += (k ? ", " : "") + std::to_string(std::max<std::int64_t>(0, values[k] + shift));
            }
            edits.Text(anchor, box);
        }
    });
}

} // namespace

std::set<std::u16string> Save::MoveSourceSheetParts(CRoot& root, CDataFile& part, Spreadsheet::Datasheet& sheet)
{
    std::set<std::u16string> dropped;
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(sheet.GetBook());
    CRelationsFile* relations = part.Relations();
    if (!impl || !impl->HasSourceChanges() || !relations)
        return dropped;
    const std::u16string path = part.Path();
    for (const auto& [id, relation] : relations->Map()) {
        if (relation.targetMode == u"External")
            continue;
        const std::u16string_view type = relation.type;
        const std::u16string_view kind = type.substr(type.rfind(u'/') + 1);
        if (kind != u"table" && kind != u"drawing" && kind != u"comments" && kind != u"vmlDrawing" &&
            kind != u"threadedComment")
            continue;
        CDataFile* target = AsDataFile(Utils::FindItem(root, ResolveTarget(path, relation.target)));
        if (!target)
            continue;
        if (kind == u"drawing")
            MoveDrawing(*target, sheet, *impl);
        else if (kind == u"comments")
            MoveComments(*target, sheet, *impl);
        else if (kind == u"vmlDrawing")
            MoveNotes(*target, sheet, *impl);
        else if (kind == u"threadedComment")
            MoveThreadedComments(*target, sheet, *impl);
        else if (MoveTable(*target, sheet, *impl))
            dropped.insert(id);
    }
    return dropped;
}

} // namespace Xlsm
