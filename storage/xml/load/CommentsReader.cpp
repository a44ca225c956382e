/*
 * Reads the Comment children of a sheet's comments element and attaches each comment to its cell.
 * CComment fills a new model comment and works out its position; only when the element is finished
 * does CCommentsReader look up the cell and hand the comment over.
 */
#include "storage/xml/load/CellLinksReader.h"

#include "storage/xml/load/ChartsReader.h"
#include "storage/xml/load/ControlPropertiesReader.h"

#include "model/Book.h"
#include "model/Comment.h"
#include "model/Datasheet.h"
#include "model/Factory.h"

namespace XmlStorage::Load {

namespace comments_reader_detail {

class CComment : public CObject {
public:
    CComment(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
        : CObject(parser), m_context(context), m_sheet(sheet)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // The reference is resolved against this sheet's index. Names other than ref and author
        // are offered to the control-data reader.
        if (name.EqualsNoCase("ref"))
            position = m_context.book.ReferenceFromText(value, m_sheet.SheetIndex());
        else if (name.EqualsNoCase("author"))
            comment->SetAuthor(value.ToWide());
        else
            ReadControlDataAttribute(name, value, *comment);
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Text"))
            Charts::Impl::ReadTextOver(m_parser, m_context, *comment->GetText());
    }

    Spreadsheet::SharedPtr<Spreadsheet::Comment> comment =
        Spreadsheet::SharedPtr<Spreadsheet::Comment>::Adopt(Spreadsheet::Factory::Current().CreateComment());
    _st_ref position;

private:
    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
};

} // namespace comments_reader_detail

void CCommentsReader::OnChild(Utils::CStringRef name)
{
    if (!name.EqualsNoCase("Comment"))
        return;
    comments_reader_detail::CComment reader(m_parser, m_context, m_sheet);
    m_parser.ReadElement(reader);
    const _st_range& range = reader.position.range;
    // A comment without a usable position is dropped here, before any cell is requested.
    if (!reader.position.IsValid() || range.first.row < 0 || range.first.column < 0)
        return;
    // Only the range's first corner counts, so a ref of B2:C3 puts the comment on B2.
    if (Spreadsheet::Cell* cell = m_sheet.GetCell(range.first.row, range.first.column, true))
        m_sheet.AttachComment(*cell, reader.comment);
}

} // namespace XmlStorage::Load
