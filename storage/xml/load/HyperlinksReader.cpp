/*
 * Turns each Link child of the element being read into a hyperlink on an existing cell of the
 * sheet. A reader made for that one child builds the link from its attributes, and OnChild adds it
 * to the sheet's hyperlinks once the child is read. Where no cell is found, nothing is added.
 */
#include "storage/xml/load/CellLinksReader.h"

#include "foundation/CellRange.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"

namespace XmlStorage::Load {

namespace hyperlinks_reader_detail {

// cell comes first: the other attributes need the link it makes.
class CLink : public CObject {
public:
    CLink(Parser& parser, Spreadsheet::Datasheet& sheet) : CObject(parser), m_sheet(sheet) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("cell")) {
            // Cleared first, so that a repeated cell attribute that finds no cell doesn't leave
            // the earlier link in place.
            link = {};
            const _st_range range = _st_range::FromText(value.View());
            // Only the first corner of the range counts; a negative row or column ends here with
            // no link.
            if (range.first.row < 0 || range.first.column < 0)
                return;
            if (Spreadsheet::Cell* cell = m_sheet.FindCell(range.first.row, range.first.column))
                link = Spreadsheet::SharedPtr<Spreadsheet::Hyperlink>::Adopt(
                    Spreadsheet::Factory::Current().CreateHyperlink(cell));
            return;
        }
        if (!link)
            return;
        if (name.EqualsNoCase("displayText"))
            link->text = value.ToWide();
        else if (name.EqualsNoCase("target"))
            link->address = value.ToWide();
        else if (name.EqualsNoCase("type"))
            link->kind = value.ToInt();
    }

    Spreadsheet::SharedPtr<Spreadsheet::Hyperlink> link;

private:
    Spreadsheet::Datasheet& m_sheet;
};

} // namespace hyperlinks_reader_detail

void CHyperlinksReader::OnChild(Utils::CStringRef name)
{
    if (!name.EqualsNoCase("Link"))
        return;
    hyperlinks_reader_detail::CLink reader(m_parser, m_sheet);
    m_parser.ReadElement(reader);
    if (reader.link)
        m_sheet.GetHyperlinks().Add(reader.link);
}

} // namespace XmlStorage::Load
