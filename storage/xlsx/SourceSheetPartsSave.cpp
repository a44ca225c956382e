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

#include "model/Book.h"
#include "model/Datasheet.h"
#include "workbook/BookImpl.h"

#include <algorithm>
#include <optional>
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
    bool Empty() const { return m_edits.empty(); }

    void Apply(const Xml::CPart& part)
    {
        std::stable_sort(m_edits.begin(), m_edits.end(), [](const CEdit& a, const CEdit& b) { return a.entry > b.entry; });
        for (const CEdit& edit : m_edits) {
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
    };
    std::vector<CEdit> m_edits;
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

// A table part: its range and its filter's follow the cells. A table whose
// header row went has no header row from then on (a filter needs one); a
// table whose cells all went is dropped, and true says so.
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
        if (now.front() == source.front())
            return;
        edits.Attribute(table, "ref", RangeText(now.front()));
        const auto headers = Xml::ToInteger(table.AttributeOr(NoNs, "headerRowCount"));
        const bool hasHeader = !headers || *headers != 0;
        const bool headerWent = hasHeader && impl.SourceLineNow(source.front().first.row, true, sheet) < 0;
        if (headerWent)
            edits.Attribute(table, "headerRowCount", "0");
        if (const CElement filter = table.Child(MainNs, "autoFilter")) {
            if (headerWent) {
                edits.Remove(filter);
            } else {
                const std::vector<_st_range> filtered =
                    impl.SourceRangesNow(Load::SheetRanges(*sheet.GetBook(), sheet.SheetIndex(),
                                                           filter.AttributeOr(NoNs, "ref")),
                                         sheet);
                if (filtered.size() == 1)
                    edits.Attribute(filter, "ref", RangeText(filtered.front()));
                else
                    edits.Remove(filter);
            }
        }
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
        for (const CElement& anchor : parsed.Root(Xml::SheetDrawingNs, "wsDr").Children()) {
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

// The comments of a comments part follow their cells; one whose cell went
// goes, as its cell's value did.
void MoveComments(CDataFile& part, Spreadsheet::Datasheet& sheet, WbLib::CBookImpl& impl)
{
    EditPart(part, [&](const Xml::CPart& parsed, CPartEdits& edits) {
        for (const CElement& comment : parsed.Root(MainNs, "comments").Child(MainNs, "commentList").Children(MainNs, "comment")) {
            const std::string ref = comment.AttributeOr(NoNs, "ref");
            const std::optional<_st_point> cell = CellOf(sheet, ref);
            if (!cell)
                continue;
            const std::vector<_st_range> now = impl.SourceRangesNow({_st_range(*cell)}, sheet);
            if (now.empty())
                edits.Remove(comment);
            else if (now.front().first != *cell)
                edits.Attribute(comment, "ref", RangeText(now.front()));
        }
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
        if (kind != u"table" && kind != u"drawing" && kind != u"comments" && kind != u"vmlDrawing")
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
        else if (MoveTable(*target, sheet, *impl))
            dropped.insert(id);
    }
    return dropped;
}

} // namespace Xlsm
