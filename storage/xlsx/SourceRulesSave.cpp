// The conditional formats, validations, merged ranges, hyperlinks, filter,
// page breaks, selections, sparklines and table parts of a worksheet part are copied
// from the source file: rows and columns inserted
// or removed since the open move their ranges and formulas as the book
// moved its own, so that the saved rules cover and read the cells they
// covered and read. A rule or link whose cells all went goes too, and so
// does a merge left with one cell.

#include "storage/xlsx/Package.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/WorksheetPart.h"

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

// The edits of one part, made from its last element back to its first, so
// that no edit moves an element a later one names.
class CSourceRulesMover {
public:
    CSourceRulesMover(Spreadsheet::Datasheet& sheet, WbLib::CBookImpl& impl,
                      const std::set<std::u16string>& droppedTables)
        : m_sheet(sheet), m_impl(impl), m_droppedTables(droppedTables)
    {
    }

    void Collect(const CElement& worksheet)
    {
        for (const CElement& element : worksheet.Children(MainNs, "conditionalFormatting")) {
            std::vector<CFormulaPlace> places;
            for (const CElement& rule : element.Children(MainNs, "cfRule")) {
                for (const CElement& formula : rule.Children(MainNs, "formula"))
                    places.push_back({formula, false});
                for (const CElement& kind : rule.Children())
                    for (const CElement& value : kind.Children(MainNs, "cfvo"))
                        places.push_back({value, true});
            }
            Rule(element, CElement(), places);
        }
        if (const CElement validations = worksheet.Child(MainNs, "dataValidations")) {
            const std::vector<CElement> list = validations.Children(MainNs, "dataValidation");
            std::size_t left = list.size();
            for (const CElement& element : list) {
                std::vector<CFormulaPlace> places;
                for (const char* name : {"formula1", "formula2"})
                    for (const CElement& formula : element.Children(MainNs, name))
                        places.push_back({formula, false});
                if (!Rule(element, CElement(), places))
                    --left;
            }
            if (left == 0)
                Remove(validations);
            else if (left != list.size())
                m_edits.push_back({validations.Entry(), EKind::Count, std::to_string(left)});
        }
        if (const CElement merges = worksheet.Child(MainNs, "mergeCells")) {
            const std::vector<CElement> list = merges.Children(MainNs, "mergeCell");
            std::size_t left = list.size();
            for (const CElement& element : list) {
                const std::vector<_st_range> ranges = RangesNow(element.AttributeOr(NoNs, "ref"));
                if (ranges.empty() || ranges.front().IsSingleCell()) {
                    Remove(element);
                    --left;
                } else if (const std::string now = SqrefOf(ranges); now != element.AttributeOr(NoNs, "ref")) {
                    m_edits.push_back({element.Entry(), EKind::Ref, now});
                }
            }
            if (left == 0)
                Remove(merges);
            else if (left != list.size())
                m_edits.push_back({merges.Entry(), EKind::Count, std::to_string(left)});
        }
        if (const CElement links = worksheet.Child(MainNs, "hyperlinks")) {
            const std::vector<CElement> list = links.Children(MainNs, "hyperlink");
            std::size_t left = list.size();
            for (const CElement& element : list) {
                const std::string ref = element.AttributeOr(NoNs, "ref");
                const std::vector<_st_range> ranges = RangesNow(ref);
                if (ranges.empty()) {
                    Remove(element);
                    --left;
                    continue;
                }
                if (const std::string now = SqrefOf(ranges); now != ref)
                    m_edits.push_back({element.Entry(), EKind::Ref, now});
                // A place in the book the link goes to moves with its cells
                // and names its sheet as it did.
                if (const auto location = element.Attribute(NoNs, "location"))
                    if (std::string now = Xml::Narrow(m_impl.SourceFormulaNow(
                            Xml::Wide(*location), location->find('!') == std::string::npos ? &m_sheet : nullptr));
                        now != *location)
                        m_edits.push_back({element.Entry(), EKind::Location, std::move(now)});
            }
            if (left == 0)
                Remove(links);
        }
        if (const CElement filter = worksheet.Child(MainNs, "autoFilter"))
            Filter(filter);
        for (const bool rows : {true, false})
            Breaks(worksheet.Child(MainNs, rows ? "rowBreaks" : "colBreaks"), rows);
        for (const CElement& view : worksheet.Child(MainNs, "sheetViews").Children(MainNs, "sheetView")) {
            CellAttribute(view, "topLeftCell");
            CellAttribute(view.Child(MainNs, "pane"), "topLeftCell");
            FrozenPane(view.Child(MainNs, "pane"));
            for (const CElement& selection : view.Children(MainNs, "selection")) {
                CellAttribute(selection, "activeCell");
                // A selection whose cells all went selects its active cell.
                if (!RangeAttribute(selection, "sqref", false))
                    if (const auto active = selection.Attribute(NoNs, "activeCell"))
                        m_edits.push_back({selection.Entry(), EKind::Attribute,
                                           CellNow(*active).value_or(*active), "sqref"});
            }
        }
        if (const CElement tables = worksheet.Child(MainNs, "tableParts"); tables && !m_droppedTables.empty()) {
            const std::vector<CElement> list = tables.Children(MainNs, "tablePart");
            std::size_t left = list.size();
            for (const CElement& element : list)
                if (m_droppedTables.count(Xml::Wide(element.AttributeOr(Xml::RelNs, "id")))) {
                    Remove(element);
                    --left;
                }
            if (left == 0)
                Remove(tables);
            else if (left != list.size())
                m_edits.push_back({tables.Entry(), EKind::Count, std::to_string(left)});
        }
        for (const CElement& ext : worksheet.Child(MainNs, "extLst").Children())
            for (const CElement& child : ext.Children()) {
                if (child.Is(Xml::X14Ns, "sparklineGroups")) {
                    Sparklines(ext, child);
                    continue;
                }
                const bool formats = child.Is(Xml::X14Ns, "conditionalFormattings");
                if (!formats && !child.Is(Xml::X14Ns, "dataValidations"))
                    continue;
                const std::vector<CElement> list =
                    child.Children(Xml::X14Ns, formats ? "conditionalFormatting" : "dataValidation");
                std::size_t left = list.size();
                for (const CElement& element : list) {
                    std::vector<CFormulaPlace> places;
                    for (const CElement& holder :
                         formats ? element.Children(Xml::X14Ns, "cfRule")
                                 : std::vector<CElement>{element.Child(Xml::X14Ns, "formula1"),
                                                         element.Child(Xml::X14Ns, "formula2")})
                        for (const CElement& formula : holder.Children(Xml::XmNs, "f"))
                            places.push_back({formula, false});
                    if (!Rule(element, element.Child(Xml::XmNs, "sqref"), places))
                        --left;
                }
                // The list's count says how many rules it holds; a list left
                // without any goes (with its extension when it was alone).
                if (left == 0 && !list.empty())
                    Remove(ext.Children().size() == 1 ? ext : child);
                else if (left != list.size() && child.Attribute(NoNs, "count"))
                    m_edits.push_back({child.Entry(), EKind::Count, std::to_string(left)});
            }
    }

    // Nodes are taken as each edit comes, from the last entry back.
    void Apply(const Xml::CPart& part)
    {
        std::stable_sort(m_edits.begin(), m_edits.end(),
                         [](const CEdit& a, const CEdit& b) { return a.entry > b.entry; });
        for (const CEdit& edit : m_edits) {
            NodePtr node = Xml::NodeOf(CElement(&part, edit.entry));
            if (!node || !node->IsValid())
                continue;
            switch (edit.kind) {
            case EKind::Remove:
                if (NodePtr parent = node->Parent())
                    parent->RemoveChild(node);
                continue;
            case EKind::Sqref:
                node->SetAttributeText("sqref", Xml::Wide(edit.text));
                break;
            case EKind::Count:
                node->SetAttributeText("count", Xml::Wide(edit.text));
                break;
            case EKind::Val:
                node->SetAttributeText("val", Xml::Wide(edit.text));
                break;
            case EKind::Ref:
                node->SetAttributeText("ref", Xml::Wide(edit.text));
                break;
            case EKind::Location:
                node->SetAttributeText("location", Xml::Wide(edit.text));
                break;
            case EKind::Text:
                node->SetValue(_st_variant(Xml::Wide(edit.text)));
                break;
            case EKind::Attribute:
                node->SetAttributeText(edit.attribute, Xml::Wide(edit.text));
                break;
            }
            node->Commit();
        }
    }

    bool Empty() const { return m_edits.empty(); }

private:
    enum class EKind { Remove, Sqref, Count, Val, Ref, Location, Text, Attribute };
    struct CEdit {
        std::uint32_t entry;
        EKind kind;
        std::string text;
        const char* attribute = nullptr;  // for Attribute
    };

    // A ranges list as a sqref text.
    static std::string SqrefOf(const std::vector<_st_range>& ranges)
    {
        std::string text;
        for (const _st_range& range : ranges)
            text += (text.empty() ? "" : " ") + Xml::Narrow(range.ToString());
        return text;
    }

    // The ranges of a source's range list now; empty when none is left.
    std::vector<_st_range> RangesNow(std::string_view sqref)
    {
        if (sqref.empty())
            return {};
        return m_impl.SourceRangesNow(Load::SheetRanges(*m_sheet.GetBook(), m_sheet.SheetIndex(), sqref), m_sheet);
    }

    // A formula of a conditional format: an element's text, or a cfvo's
    // val attribute.
    struct CFormulaPlace {
        CElement element;
        bool attribute = false;
    };

    // A rule (a conditional format or a validation) moves with its
    // formulas, which count their relative references from its first cell
    // (sqref an attribute, or the given element's text); one whose cells
    // all went goes, and false says so.
    bool Rule(const CElement& element, const CElement& sqrefElement, const std::vector<CFormulaPlace>& places)
    {
        const std::string sqref = sqrefElement ? sqrefElement.Text() : element.AttributeOr(NoNs, "sqref");
        std::vector<std::string> before;
        std::vector<std::u16string> texts;
        std::vector<const CFormulaPlace*> moved;
        for (const CFormulaPlace& place : places) {
            std::string text;
            if (!place.attribute)
                text = place.element.Text();
            else if (const auto value = place.element.Attribute(NoNs, "val"))
                text = *value;
            if (text.empty())
                continue;
            moved.push_back(&place);
            texts.push_back(Xml::Wide(text));
            before.push_back(std::move(text));
        }
        std::vector<_st_range> ranges =
            sqref.empty() ? std::vector<_st_range>() : Load::SheetRanges(*m_sheet.GetBook(), m_sheet.SheetIndex(), sqref);
        const bool hadRanges = !ranges.empty();
        m_impl.SourceRuleNow(ranges, texts, m_sheet);
        if (hadRanges && ranges.empty()) {
            Remove(element);
            return false;
        }
        if (hadRanges) {
            if (const std::string now = SqrefOf(ranges); now != sqref)
                m_edits.push_back(sqrefElement ? CEdit{sqrefElement.Entry(), EKind::Text, now}
                                               : CEdit{element.Entry(), EKind::Sqref, now});
        }
        for (std::size_t i = 0; i < moved.size(); ++i)
            if (std::string now = Xml::Narrow(texts[i]); now != before[i])
                m_edits.push_back({moved[i]->element.Entry(), moved[i]->attribute ? EKind::Val : EKind::Text,
                                   std::move(now)});
        return true;
    }

    void Remove(const CElement& element) { m_edits.push_back({element.Entry(), EKind::Remove, {}}); }

    // A cell's text where its cell stands now; nullopt for a text that
    // names no cell.
    std::optional<std::string> CellNow(std::string_view text) const
    {
        const std::vector<_st_range> cells = Load::SheetRanges(*m_sheet.GetBook(), m_sheet.SheetIndex(), text);
        if (cells.size() != 1 || !cells.front().IsSingleCell())
            return std::nullopt;
        return Xml::Narrow(_st_range(m_impl.SourceCellNow(cells.front().first, m_sheet)).ToString());
    }

    void CellAttribute(const CElement& element, const char* name)
    {
        const auto text = element ? element.Attribute(NoNs, name) : std::nullopt;
        if (!text)
            return;
        if (const auto now = CellNow(*text); now && *now != *text)
            m_edits.push_back({element.Entry(), EKind::Attribute, *now, name});
    }

    // An attribute of ranges moved with its cells; false when they all
    // went (the element then goes too when removeEmptied says so).
    bool RangeAttribute(const CElement& element, const char* name, bool removeEmptied)
    {
        const std::string text = element.AttributeOr(NoNs, name);
        if (text.empty())
            return true;
        const std::vector<_st_range> ranges = RangesNow(text);
        if (ranges.empty()) {
            if (removeEmptied)
                Remove(element);
            return false;
        }
        if (const std::string now = SqrefOf(ranges); now != text)
            m_edits.push_back({element.Entry(), EKind::Attribute, now, name});
        return true;
    }

    // The sheet's filter: its range follows its cells and each filtered
    // column its column (by its place in the range); a column that went
    // takes its filter along.
    void Filter(const CElement& filter)
    {
        const std::string text = filter.AttributeOr(NoNs, "ref");
        if (!RangeAttribute(filter, "ref", true))
            return;
        const std::vector<_st_range> source = Load::SheetRanges(*m_sheet.GetBook(), m_sheet.SheetIndex(), text);
        const std::vector<_st_range> now = RangesNow(text);
        if (source.size() != 1 || now.size() != 1)
            return;
        for (const CElement& column : filter.Children(MainNs, "filterColumn")) {
            const auto id = Xml::ToInteger(column.AttributeOr(NoNs, "colId"));
            if (!id)
                continue;
            if (const auto moved = Save::FilterColumnNow(*id, source.front(), now.front(), m_sheet, m_impl); !moved)
                Remove(column);
            else if (*moved != *id)
                m_edits.push_back({column.Entry(), EKind::Attribute, std::to_string(*moved), "colId"});
        }
    }

    // A frozen pane holds as many lines as stay of those it held, and those
    // inserted among them: the first line under (or after) it is the one
    // that stood there, or the one after it once it went. A pane left
    // holding no line is not written; a split by distance stays.
    void FrozenPane(const CElement& pane)
    {
        if (!pane)
            return;
        const std::string state = pane.AttributeOr(NoNs, "state");
        if (state != "frozen" && state != "frozenSplit")
            return;
        std::size_t left = 0;
        for (const bool rows : {true, false}) {
            const char* name = rows ? "ySplit" : "xSplit";
            const auto split = Xml::ToInteger(pane.AttributeOr(NoNs, name));
            if (!split || *split <= 0 || *split > (rows ? _st_range::LastRow : _st_range::LastColumn))
                continue;
            const std::int32_t line = static_cast<std::int32_t>(*split);
            const _st_point first = m_impl.SourceCellNow(rows ? _st_point(line, 0) : _st_point(0, line), m_sheet);
            const std::int32_t now = rows ? first.row : first.column;
            left += now > 0;
            if (now != *split)
                m_edits.push_back({pane.Entry(), EKind::Attribute, std::to_string(now), name});
        }
        if (left == 0 && (pane.Attribute(NoNs, "ySplit") || pane.Attribute(NoNs, "xSplit")))
            Remove(pane);
    }

    // Sparklines: each drawn in its cell (one whose cell went goes, and a
    // group or extension left without any) from the cells its formula
    // reads.
    void Sparklines(const CElement& ext, const CElement& groups)
    {
        std::size_t groupsLeft = 0;
        for (const CElement& group : groups.Children(Xml::X14Ns, "sparklineGroup")) {
            std::size_t left = 0;
            for (const CElement& line : group.Child(Xml::X14Ns, "sparklines").Children(Xml::X14Ns, "sparkline")) {
                const CElement place = line.Child(Xml::XmNs, "sqref");
                const std::string sqref = place.Text();
                const std::vector<_st_range> ranges = RangesNow(sqref);
                if (ranges.empty()) {
                    Remove(line);
                    continue;
                }
                ++left;
                if (const std::string now = SqrefOf(ranges); now != sqref)
                    m_edits.push_back({place.Entry(), EKind::Text, now});
                if (const CElement formula = line.Child(Xml::XmNs, "f"))
                    if (std::string now = Xml::Narrow(m_impl.SourceFormulaNow(Xml::Wide(formula.Text()), nullptr));
                        now != formula.Text())
                        m_edits.push_back({formula.Entry(), EKind::Text, std::move(now)});
            }
            if (left == 0)
                Remove(group);
            else
                ++groupsLeft;
        }
        if (groupsLeft == 0)
            Remove(ext);
    }

    // Manual page breaks, each the first line of a new page: one whose line
    // went goes, the others follow their lines.
    void Breaks(const CElement& breaks, bool rows)
    {
        if (!breaks)
            return;
        const std::vector<CElement> list = breaks.Children(MainNs, "brk");
        std::size_t left = list.size(), manual = 0;
        for (const CElement& element : list) {
            const auto id = Xml::ToInteger(element.AttributeOr(NoNs, "id"));
            const bool isManual = Xml::ToBool(element.AttributeOr(NoNs, "man"), false);
            if (!id || *id < 0 || *id > (rows ? _st_range::LastRow : _st_range::LastColumn)) {
                manual += isManual;
                continue;
            }
            const std::int32_t now = m_impl.SourceLineNow(static_cast<std::int32_t>(*id), rows, m_sheet);
            if (now <= 0) {
                Remove(element);
                --left;
                continue;
            }
            manual += isManual;
            if (now != *id)
                m_edits.push_back({element.Entry(), EKind::Attribute, std::to_string(now), "id"});
        }
        if (left == 0) {
            Remove(breaks);
        } else if (left != list.size()) {
            m_edits.push_back({breaks.Entry(), EKind::Count, std::to_string(left)});
            if (breaks.Attribute(NoNs, "manualBreakCount"))
                m_edits.push_back({breaks.Entry(), EKind::Attribute, std::to_string(manual), "manualBreakCount"});
        }
    }

    Spreadsheet::Datasheet& m_sheet;
    WbLib::CBookImpl& m_impl;
    const std::set<std::u16string>& m_droppedTables;  // relationship ids of tables whose cells all went
    std::vector<CEdit> m_edits;
};

} // namespace

void Save::MoveSourceRules(CDataFile& part, Spreadsheet::Datasheet& sheet, const std::set<std::u16string>& droppedTables)
{
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(sheet.GetBook());
    if (!impl || !impl->HasSourceChanges() || !part.Document())
        return;
    CSourceRulesMover mover(sheet, *impl, droppedTables);
    {
        const Xml::CPart parsed(part.Document());
        const CElement worksheet = parsed.Root(MainNs, "worksheet");
        if (!worksheet)
            return;
        mover.Collect(worksheet);
        if (mover.Empty())
            return;
        mover.Apply(parsed);
    }
    part.Document()->Text();
}

} // namespace Xlsm
