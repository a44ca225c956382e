#include "workbook/CodeNames.h"

#include "foundation/CharCase.h"
#include "model/Sheet.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"

#include <string>
#include <vector>

namespace WbLib {

namespace {

bool CodeNameTaken(const Spreadsheet::Vba::ObjectModule* own, const std::u16string& name)
{
    const Spreadsheet::Vba::Project* project = own ? own->Project() : nullptr;
    return project && project->Modules().Named(name, own);
}

std::u16string NumberText(size_t number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// Holds the order of a project's modules while a book's code names are
// applied, so that they are sorted once rather than moved at each rename.
class CodeNameOrderHold {
public:
    explicit CodeNameOrderHold(const std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>>& codeNames)
    {
        for (const auto& entry : codeNames) {
            const Spreadsheet::Vba::ObjectModule* module = entry.first->Module();
            if (Spreadsheet::Vba::Project* project = module ? module->Project() : nullptr) {
                m_modules = &project->Modules();
                m_modules->HoldOrder();
                return;
            }
        }
    }
    ~CodeNameOrderHold()
    {
        if (m_modules)
            m_modules->ReleaseOrder();
    }
    CodeNameOrderHold(const CodeNameOrderHold&) = delete;
    CodeNameOrderHold& operator=(const CodeNameOrderHold&) = delete;

private:
    Spreadsheet::Vba::Modules* m_modules = nullptr;
};

} // namespace

std::vector<std::u16string> ApplyCodeNames(const std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>>& codeNames)
{
    std::vector<std::u16string> givenUp;
    const CodeNameOrderHold hold(codeNames);
    // Every module steps aside first, to a name no file can give (module
    // names are identifiers), so that no final name is held for a moment by
    // a module about to take another.
    for (size_t i = 0; i < codeNames.size(); ++i)
        if (Spreadsheet::Vba::ObjectModule* module = codeNames[i].first->Module())
            module->SetName(u"\x01" + NumberText(i));
    // A code name an earlier sheet or another module (the workbook's, a
    // module of the code) has is given up, as other readers open such
    // books: the sheet is named as one without a code name.
    std::vector<bool> named(codeNames.size());
    for (size_t i = 0; i < codeNames.size(); ++i) {
        const auto& [sheet, codeName] = codeNames[i];
        if (codeName.empty())
            continue;
        if (CodeNameTaken(sheet->Module(), codeName)) {
            givenUp.push_back(codeName);
            continue;
        }
        sheet->SetCodeName(codeName);
        named[i] = true;
    }
    size_t nextFree = 1;
    for (size_t i = 0; i < codeNames.size(); ++i) {
        Spreadsheet::Sheet* sheet = codeNames[i].first;
        if (named[i])
            continue;
        const Spreadsheet::Vba::ObjectModule* module = sheet->Module();
        if (!CodeNameTaken(module, sheet->Name())) {
            sheet->SetCodeName(u"");
            continue;
        }
        // Names only join the taken ones here, so the search for a free
        // number goes on from where the last one ended.
        std::u16string free;
        for (; free.empty() || CodeNameTaken(module, free); ++nextFree)
            free = u"Sheet" + NumberText(nextFree);
        sheet->SetCodeName(free);
    }
    return givenUp;
}

} // namespace WbLib
