/*
 * Implements BookServices with plain fields around a real Sheets collection, so model code can run
 * without a full Book. Notices from the model end up in counters, lists and a pointer that a test
 * reads afterwards, while questions are answered from the fields a test has set or from the sheets
 * it has added.
 */
#pragma once
// A stand-in for the book: records what the model asks of it.

#include "foundation/CellReference.h"
#include "model/BookServices.h"
#include "model/Sheets.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Spreadsheet::Testing {

class FakeBook : public BookServices {
public:
    FakeBook() : sheets(this) {}

    Book* AsBook() override { return nullptr; }
    const Book* AsBook() const override { return nullptr; }
    Sheets& GetSheets() override { return sheets; }
    bool IsOpened() const override { return opened; }
    void MarkModified() override { ++modifiedMarks; }
    void ActivateSheet(Sheet& sheet) override { activeSheet = &sheet; }
    void OnCellChanged(Cell& cell) override { changedCells.push_back(&cell); }
    std::u16string ReferenceText(const _st_ref& reference, unsigned flags) const override;
    _st_ref ResolveReference(const std::u16string& text) const override
    {
        std::string narrow(text.begin(), text.end());
        const size_t bang = narrow.find('!');
        // "Data!B2" is split into the sheet name "Data" and the range "B2"; "B2" alone keeps
        // NoSheet, and so does a sheet name that is not found.
        _st_ref reference(_st_ref::NoSheet, _st_range::FromText(bang == std::string::npos ? narrow : narrow.substr(bang + 1)));
        if (bang != std::string::npos) {
            const Sheet* sheet = sheets.Item(std::u16string_view(text).substr(0, bang));
            reference.sheet = sheet ? sheet->SheetIndex() : _st_ref::NoSheet;
        }
        return reference;
    }
    std::u16string CellFormulaText(const Cell&) const override { return u"=1"; }
    uint8_t StyleNumberFormatKind(uint16_t styleIndex) const override
    {
        auto it = formatKinds.find(styleIndex);
        return it == formatKinds.end() ? 0 : it->second;
    }
    void AddStyleReference(uint16_t styleIndex) override { ++styleReferences[styleIndex]; }
    void ReleaseStyleUse(uint16_t styleIndex) override
    {
        // Remembers the count left after the release, so one release too many leaves -1 here even
        // if a later reference brings the count back to 0.
        lowestReference = std::min(lowestReference, --styleReferences[styleIndex]);
    }
    void OnCellsLoaded() override { ++cellsLoadedNotices; }

    Sheets sheets;
    bool opened = false;
    int modifiedMarks = 0;
    Sheet* activeSheet = nullptr;
    // One entry per notice, so a cell that changes twice is listed twice.
    std::vector<Cell*> changedCells;
    std::map<uint16_t, uint8_t> formatKinds;        // style index -> number-format kind
    std::map<uint16_t, int> styleReferences;        // style index -> references taken
    int lowestReference = 0;                        // the lowest count a release left
    int cellsLoadedNotices = 0;
};

} // namespace Spreadsheet::Testing
