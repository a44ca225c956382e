#include "vba/objects/ObjectFactory.h"

#include "vba/objects/ModuleObjects.h"
#include "vba/objects/SortObject.h"

#include "workbook/extractors/CustomIcons.h"
#include "workbook/extractors/SortApply.h"

namespace VBE {

Spreadsheet::Vba::Project* CFactory::CreateProject(Spreadsheet::Vba::BookLink* book) { return new CVbaProject(book); }

Spreadsheet::Vba::CodeModule* CFactory::CreateCodeModule() { return new CCodeModule; }

Spreadsheet::Vba::ObjectModule* CFactory::CreateObjectModule() { return new CObjectModule; }

Spreadsheet::Sort::Sort* CFactory::CreateSort(Spreadsheet::Datasheet* owner)
{
    return new CSort<SpreadsheetExtractors::Sort::CSort<Spreadsheet::Sort::Sort>>(owner);
}

Spreadsheet::CustomIcons* CFactory::CreateCustomIcons() { return new WinLib::CCustomIcons<Spreadsheet::CustomIcons>; }

} // namespace VBE
