/*
 * Writes each defined name of a book as a Name element, with its formula in an attribute and its
 * value as content.
 */
#include "storage/xml/save/BookWriter.h"

#include "storage/xml/lib/ScrambleFormula.h"

#include "model/Book.h"
#include "model/Names.h"
#include "workbook/FormulaOwners.h"

namespace XmlStorage::Save::Impl {

void CNames::WriteChildren()
{
    for (const auto& [index, name] : m_names.Items()) {
        // A name of another class has no packed items, so it gets an empty array and takes the
        // path without a formula.
        const auto* owner = dynamic_cast<const WbLib::CName<Spreadsheet::DefinedName>*>(name.Get());
        const Packed::CArray packed = owner ? owner->PackedItems() : Packed::CArray{};
        const bool hasFormula = packed.data && packed.length != 0;
        const std::uint16_t flags = name->LayerValue16();
        const _st_variant& value = name->Value();
        m_parser.WriteElement(
            "Name",
            // Bindings are captured through init-captures, which every
            // compiler accepts.
            [&, index = index, &named = name] {
                m_parser.WriteAttribute("i", index);
                m_parser.WriteAttribute("n", named->Name());
                m_parser.WriteAttribute("r", static_cast<std::int32_t>(named->LayerValue32()));
                m_parser.WriteAttribute("h", false);
                m_parser.WriteAttribute("u", owner && owner->IsPlaceholder());
                // 0xFFFF means there are no flags to store, and without a formula they are left
                // out as well.
                if (hasFormula && flags != 0xFFFF)
                    m_parser.WriteAttribute("o", flags);
                // Without a packed formula, unread formula text goes to "kf" instead; the method's
                // text wins over the field's when both are filled.
                if (hasFormula)
                    m_parser.WriteAttribute("f", XmlLib::ScrambleFormula(m_context.book, packed.data, packed.length));
                else if (!named->UnreadFormula().empty() || !named->unreadFormula.empty())
                    m_parser.WriteAttribute("kf", named->UnreadFormula().empty() ? named->unreadFormula
                                                                                  : named->UnreadFormula());
                // The kind is an attribute, so it must be written before the value becomes the
                // content.
                m_parser.WriteValueKind(value);
            },
            [&] { m_parser.WriteValue(value); });
    }
}

} // namespace XmlStorage::Save::Impl
