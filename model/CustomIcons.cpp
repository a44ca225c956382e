/*
 * Turns icon names into numeric identifiers and keeps the pictures added while the program runs. A
 * lookup upper-cases the name, tries the added pictures first and falls back on the built-in
 * table. Added pictures are numbered in the order they arrive, so an identifier minus
 * FirstCustomId is an index into the picture list. No entry is taken out again, which keeps the
 * identifiers already handed out valid.
 */
#include "model/CustomIcons.h"

#include "foundation/CharCase.h"

#include <iterator>

namespace Spreadsheet {

namespace {

// The program's built-in images, by the identifier they are numbered with
// (position + 1). ".32" names the large variant, ".DISABLED" the greyed one.
const char16_t* const BuiltinNames[] = {
    u"ACCOUNTING",
    u"ACCOUNTING.DISABLED",
    u"BOLD",
    u"BOLD.DISABLED",
    u"BOOK",
    u"BOOK.32",
    u"BORDER",
    u"BORDER.OPTIONS.32",
    u"BORDER.ALL",
    u"BORDER.ALL.DISABLED",
    u"BORDER.BOTTOM",
    u"BORDER.BOTTOM.DISABLED",
    u"BORDER.LEFT",
    u"BORDER.LEFT.DISABLED",
    u"BORDER.NONE",
    u"BORDER.NONE.DISABLED",
    u"BORDER.OUTSIDE",
    u"BORDER.OUTSIDE.DISABLED",
    u"BORDER.RIGHT",
    u"BORDER.RIGHT.DISABLED",
    u"BORDER.THICK.BOX",
    u"BORDER.THICK.BOX.DISABLED",
    u"BORDER.TOP",
    u"BORDER.TOP.DISABLED",
    u"BROWSER.32",
    u"BTN.DOWN",
    u"BTN.LEFT",
    u"BTN.RIGHT",
    u"BTN.UP",
    u"CALCULATE.AUTO.32",
    u"CALCULATED.VALUE.32",
    u"CALCULATE.MANUAL.32",
    u"CALCULATE.SEMIAUTO.32",
    u"CALCULATOR.DISABLED.32",
    u"CALCULATOR.32",
    u"CHECK",
    u"CLEANER",
    u"CLEANER.DISABLED",
    u"CLEAR",
    u"COLUMN.INSERT",
    u"COLUMN.NUMBERS.32",
    u"COMMA",
    u"COMMA.DISABLED",
    u"CONDITIONALFORMATTING.32",
    u"COPY",
    u"COPY.DISABLED",
    u"CUT",
    u"CUT.DISABLED",
    u"DECIMAL.DECREASE",
    u"DECIMAL.DECREASE.DISABLED",
    u"DECIMAL.INCREASE",
    u"DELETE",
    u"DELETE.DISABLED",
    u"DOLLAR",
    u"DOLLAR.32",
    u"DOWN",
    u"DOWN.DISABLED",
    u"ENTEREDVALUE",
    u"EURO",
    u"EURO.32",
    u"EVALUATE.FORMULA",
    u"EVALUATE.FORMULA.DISABLED.32",
    u"FILL.COLOR",
    u"FILL.COLOR.DISABLED",
    u"FILL.32",
    u"FIT.COLUMNS.ON.PAGE.32",
    u"FIT.ON.PAGE.32",
    u"FIT.ROWS.ON.PAGE.32",
    u"FONT.COLOR",
    u"FONT.COLOR.DISABLED",
    u"FONT.OPTIONS.32",
    u"FORE.COLOR.32",
    u"FORMAT.PAINTER",
    u"FORMATTING.32",
    u"FORMULA.32",
    u"PAPER",
    u"PAPER.32",
    u"PASTE",
    u"PASTE.DISABLED.32",
    u"PASTE.32",
    u"PENCIL",
    u"PENCIL.32",
    u"PERCENT",
    u"PERCENT.DISABLED",
    u"PORTRAIT.32",
    u"PRIMARY.KEY",
    u"PRINTER",
    u"PRINTER.32",
    u"OPEN.32",
    u"OPTIONS",
    u"OPTIONS.32",
    u"SAVEAS.DISABLED.32",
    u"SAVEAS.32",
    u"SAVE.DISABLED.32",
    u"SAVE.32",
    u"SHEET",
    u"SHEETSSELECTED.32",
    u"SHEET.32",
};

} // namespace

// Compares the name as given, so the caller must upper-case it first: "BOLD", third in the table,
// gives 3, while "bold" gives None.
std::uint32_t CustomIcons::BuiltinImage(const std::u16string& upperName)
{
    for (std::size_t i = 0; i < std::size(BuiltinNames); ++i)
        if (upperName == BuiltinNames[i])
            return static_cast<std::uint32_t>(i + 1);
    return None;
}

std::uint32_t CustomIcons::Find(const std::u16string& name) const
{
    const std::u16string upper = Utils::ToUpper(name);
    if (const auto custom = m_custom.find(upper); custom != m_custom.end())
        return custom->second;
    // Filled by the first lookup that finds no added picture; later lookups search the map instead
    // of scanning the table.
    if (m_builtin.empty())
        for (std::size_t i = 0; i < std::size(BuiltinNames); ++i)
            m_builtin.emplace(BuiltinNames[i], static_cast<std::uint32_t>(i + 1));
    const auto builtin = m_builtin.find(upper);
    return builtin == m_builtin.end() ? None : builtin->second;
}

std::uint32_t CustomIcons::Add(const std::u16string& name, std::shared_ptr<IconPicture> picture)
{
    // Find covers the built-in names as well, so a picture offered under one of them is not stored
    // and the built-in identifier comes back.
    if (const std::uint32_t known = Find(name); known != None)
        return known;
    // Taken before the picture is appended: the first one gets 50000 and lands at index 0, where
    // Picture looks for it.
    const auto id = static_cast<std::uint32_t>(FirstCustomId + m_pictures.size());
    m_pictures.push_back(std::move(picture));
    m_custom.emplace(Utils::ToUpper(name), id);
    return id;
}

IconPicture* CustomIcons::Picture(std::uint32_t id) const
{
    // The lower bound is tested first because the subtraction is unsigned: a built-in identifier
    // such as 3 would wrap round.
    if (id < FirstCustomId || id - FirstCustomId >= m_pictures.size())
        return nullptr;
    return m_pictures[id - FirstCustomId].get();
}

} // namespace Spreadsheet
