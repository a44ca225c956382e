#pragma once
// The Project element: the book's user forms and its modules as source
// text. The project keeps its own identity; the file's attributes are
// ignored. Nothing compiled is stored: the book compiles after loading.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet::Vba {
class Form;
class Project;
} // namespace Spreadsheet::Vba

namespace XmlStorage::Load {

class CProjectReader : public CObject {
public:
    CProjectReader(Parser& parser, CContext& context, Spreadsheet::Vba::Project& project)
        : CObject(parser), m_context(context), m_project(project)
    {
    }
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
    Spreadsheet::Vba::Project& m_project;
};

// Reads a Form element into a form already in the project.
void ReadForm(Parser& parser, CContext& context, Spreadsheet::Vba::Form& form);

} // namespace XmlStorage::Load
