#include "workbook/CodeNames.h"

#include "foundation/CharCase.h"
#include "model/Sheet.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"

#include <string>

namespace WbLib {

namespace {

bool CodeNameTaken(const Spreadsheet::Vba::ObjectModule* own, const std::u16string& name)
{
    const Spreadsheet::Vba::Project* project = own ? own->Project() : nullptr;
    if (!project)
        return false;
    for (const Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>& other : project->Modules())
        if (other && other.Get() != own && Utils::EqualsNoCase(other->Name(), name))
            return true;
    return false;
}

std::u16string NumberText(size_t number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

void ApplyCodeNames(const std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>>& codeNames)
{
    // Every module steps aside first, to a name no file can give (module
    // names are identifiers), so that no final name is held for a moment by
    // a module about to take another.
    for (size_t i = 0; i < codeNames.size(); ++i)
        if (Spreadsheet::Vba::ObjectModule* module = codeNames[i].first->Module())
            module->SetName(u"\x01" + NumberText(i));
    for (const auto& [sheet, codeName] : codeNames)
        if (!codeName.empty())
            sheet->SetCodeName(codeName);
    for (const auto& [sheet, codeName] : codeNames) {
        if (!codeName.empty())
            continue;
        const Spreadsheet::Vba::ObjectModule* module = sheet->Module();
        if (!CodeNameTaken(module, sheet->Name())) {
            sheet->SetCodeName(u"");
            continue;
        }
        std::u16string free;
        for (size_t n = 1; free.empty() || CodeNameTaken(module, free); ++n)
            free = u"Sheet" + NumberText(n);
        sheet->SetCodeName(free);
    }
}

} // namespace WbLib
