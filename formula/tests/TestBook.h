/*
 * Answers the parser and the function calls from memory. Text becomes a _st_ref in
 * ReferenceFromText, and the values behind it come from what a test has put in beforehand through
 * SetCell or by assigning nameValue. Text that is not understood gives an empty reference, and an
 * unset cell a null pointer.
 */
#pragma once
// A stand-in for the workbook layer in the formula tests: a few reference
// texts, one defined name, a console and a handful of cell values.

#include "formula/CallContext.h"
#include "formula/ParserBook.h"

#include "foundation/Console.h"

#include <map>
#include <cctype>
#include <tuple>
#include <string>

namespace FormulaTest {

class CTestBook : public FormulaParser::IParserBook, public FunctionFactory::IBookValues {
public:
    static constexpr uint16_t NameIndex = 5;

    // Cells and areas in A1 style ("B2", "A1:C3"), optionally on Sheet2 or
    // 'My Sheet' (sheets 2 and 3); "MyName" is a defined name.
    _st_ref ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const override
    {
        std::string_view s = text.View();
        if (text.EqualsNoCase("myname"))
            return _st_ref::MakeName(NameIndex);
        uint16_t sheet = defaultSheet;
        // The prefix must match exactly, including case. An unknown sheet name stays in the text
        // and then fails the cell check below.
        for (auto [prefix, index] : {std::pair<std::string_view, uint16_t>{"Sheet2!", 2}, {"'My Sheet'!", 3}}) {
            if (s.substr(0, prefix.size()) == prefix) {
                sheet = index;
                s.remove_prefix(prefix.size());
            }
        }
        const size_t colon = s.find(':');
        const bool rows = colon != std::string_view::npos && IsRow(s.substr(0, colon)) && IsRow(s.substr(colon + 1));
        // Without a colon, substr(0, npos) is the whole text, so a single cell takes the same
        // check. "A1:3" fails, because both sides must be of one kind.
        if (!rows &&
            (!IsCell(s.substr(0, colon)) || (colon != std::string_view::npos && !IsCell(s.substr(colon + 1)))))
            return {};
        _st_ref ref(sheet, _st_range::FromText(s));
        // Replaces the flags whatever dollar signs the text had, so "$A$1" counts as relative too.
        ref.flags = _st_ref::KindArea;  // relative
        return ref;
    }
    _st_ref ReferenceFromText(Utils::CStringRef text) const override
    {
        return ReferenceFromText(text, _st_ref::NoSheet);
    }
    Spreadsheet::Console* GetConsole() const override { return hasConsole ? &console : nullptr; }

    const _st_variant* CellValueAt(const _st_address& address) const override
    {
        // The pointer leads into the map and stays good when other cells are added.
        auto found = cells.find({address.sheet, address.point.row, address.point.column});
        return found == cells.end() ? nullptr : &found->second;
    }
    _st_variant NameValue(uint16_t nameIndex) const override
    {
        return nameIndex == NameIndex ? nameValue : _st_variant::Error(Spreadsheet::ErrorName);
    }
    _st_ref ResolveReference(const _st_ref& ref, const _st_ref&) const override
    {
        // A name resolves only while nameValue holds a reference; a name with a plain value gives
        // an empty one.
        if (ref.IsName() && nameValue.GetRef() != nullptr)
            return *nameValue.GetRef();
        return ref.IsArea() ? ref : _st_ref();
    }

    void SetCell(uint16_t sheet, int32_t row, int32_t column, _st_variant value)
    {
        cells[{sheet, row, column}] = std::move(value);
    }

    // A row of a whole-row area: digits, optionally after '$', not row 0.
    static bool IsRow(std::string_view part)
    {
        if (!part.empty() && part[0] == '$')
            part.remove_prefix(1);
        if (part.empty() || part[0] == '0')
            return false;
        for (char c : part)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    }

    // Checks the shape only: one to three letters, then digits, each optionally after '$'. "$B$12"
    // counts 1 letter and 2 digits.
    static bool IsCell(std::string_view part)
    {
        size_t i = 0, letters = 0, digits = 0;
        // Past the end this gives '\0', neither letter nor digit, so the loops stop without a
        // bounds test.
        auto at = [&](size_t k) { return k < part.size() ? part[k] : '\0'; };
        if (at(i) == '$')
            ++i;
        for (; std::isalpha(static_cast<unsigned char>(at(i))); ++i)
            ++letters;
        if (at(i) == '$')
            ++i;
        for (; std::isdigit(static_cast<unsigned char>(at(i))); ++i)
            ++digits;
        return i == part.size() && letters >= 1 && letters <= 3 && digits >= 1;
    }

    // Mutable, because the const GetConsole hands out a pointer through which the console can be
    // changed.
    mutable Spreadsheet::Console console;
    bool hasConsole = true;
    _st_variant nameValue;
    std::map<std::tuple<uint16_t, int32_t, int32_t>, _st_variant> cells;
};

} // namespace FormulaTest
