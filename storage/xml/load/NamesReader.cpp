#include "storage/xml/load/NamesReader.h"

#include "storage/xml/lib/ScrambleFormula.h"
#include "storage/xml/lib/ValueText.h"

#include "model/Factory.h"
#include "model/Names.h"
#include "workbook/FormulaOwners.h"

namespace XmlStorage::Load {

void CNamesReader::OnChild(Utils::CStringRef name)
{
    if (name.EqualsNoCase("Name")) {
        CNameReader reader(m_parser, m_context, m_names);
        m_parser.ReadElement(reader);
    }
}

void CNameReader::OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
{
    if (name.EqualsNoCase("i")) {
        m_index = value.ToUShort();
    } else if (name.EqualsNoCase("n")) {
        // A name that reads as a cell reference would take the reference's
        // place: it is left out, and its other attributes with it.
        if (const std::u16string problem = Spreadsheet::DefinedNameProblem(value.ToWide()); !problem.empty()) {
            m_context.book.GetConsole().WriteLine(problem);
            return;
        }
        // A file that repeats an identifier in one collection: the first
        // name keeps it and the later one is left out, as replacing the
        // first would take it out again with a search for its readers.
        if (const Spreadsheet::DefinedName* held = m_names.ItemById(m_index)) {
            m_context.book.GetConsole().WriteLine(u"The name '" + value.ToWide() + u"' is left out: its identifier is '" +
                                                  held->Name() + u"''s");
            return;
        }
        auto created = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            Spreadsheet::Factory::Current().CreateDefinedName(m_index));
        created->SetName(value.ToWide());
        m_names.Add(created);
        m_name = created.Get();
    } else if (name.EqualsNoCase(XmlLib::KindAttribute)) {
        m_kind.assign(value.View());
    } else if (!m_name) {
        return;
    } else if (name.EqualsNoCase("o")) {
        m_name->SetLayerValue16(value.ToUShort());
    } else if (name.View() == "kf") {
        // A formula kept as the file gave it, not calculated.
        m_name->SetUnreadFormula(value.ToWide());
        m_name->unreadFormula = value.ToWide();
    } else if (name.EqualsNoCase("f")) {
        if (auto* owner = dynamic_cast<WbLib::CName<Spreadsheet::DefinedName>*>(m_name)) {
            const Utils::CStringRef packed = XmlLib::UnscrambleFormula(m_context.book, value);
            if (!packed.IsEmpty())
                owner->SetPackedFormula(reinterpret_cast<const std::uint8_t*>(packed.Data()),
                                        static_cast<std::uint32_t>(packed.Length()));
        }
    }
}

void CNameReader::OnText(Utils::CStringRef text)
{
    if (m_name && !text.IsEmpty())
        m_name->SetValue(XmlLib::TextToVariant(text, Utils::CStringRef(m_kind)));
}

} // namespace XmlStorage::Load
