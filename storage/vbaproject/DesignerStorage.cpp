#include "storage/vbaproject/DesignerStorage.h"

namespace VbStg::Impl {

// User-form designers are not read yet: the load names the storage as a
// failure, so that the project is marked incomplete and a save cannot
// replace the storage with one that lacks the form.
bool ReadDesigner(const ComUtils::Storage&, const std::u16string& name, Spreadsheet::Book&,
                  Spreadsheet::Vba::Module&, LoadFailures& failures)
{
    failures.push_back(name);
    return false;
}

void WriteDesigners(const ComUtils::Storage&, const Spreadsheet::Vba::Project&) {}

} // namespace VbStg::Impl
