#include "vba/objects/VbaGlobals.h"

#include "vba/objects/ClassInstance.h"
#include "vba/objects/Collection.h"
#include "vba/objects/EngineObjects.h"
#include "vba/objects/ErrObject.h"

#include "vba/Variables.h"

#include "foundation/CharCase.h"

namespace VBE {

void DeclareEngineGlobals(CVariableContainer& scope)
{
    // Err holds nothing of its own: one object serves every book.
    static const Spreadsheet::SharedPtr<CError> err = Spreadsheet::SharedPtr<CError>::Adopt(new CError);
    static const Spreadsheet::SharedPtr<CVbaObject> vba = Spreadsheet::SharedPtr<CVbaObject>::Adopt(new CVbaObject);
    scope.Get(scope.Declare(u"ERR", u"Object"))->value.SetObject(err.Get(), true);
    scope.Get(scope.Declare(u"VBA", u"Object"))->value.SetObject(vba.Get(), true);
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CreateEngineObject(const std::u16string& className,
                                                               Spreadsheet::Book* book)
{
    // The book's own class modules come first: a class may be called
    // Collection.
    if (auto instance = CreateClassInstance(book, className))
        return instance;
    if (Utils::EqualsNoCase(className, u"Collection"))
        return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CCollection);
    if (Utils::EqualsNoCase(className, u"Shell.Application"))
        return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new Shell::CApplication);
    return nullptr;
}

} // namespace VBE
