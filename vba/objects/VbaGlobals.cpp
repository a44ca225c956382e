#include "vba/objects/VbaGlobals.h"

#include "vba/objects/ClassInstance.h"
#include "vba/objects/Collection.h"
#include "vba/objects/ErrObject.h"

#include "vba/Variables.h"

#include "foundation/CharCase.h"

namespace VBE {

void DeclareEngineGlobals(CVariableContainer& scope)
{
    // Err holds nothing of its own: one object serves every book.
    static const Spreadsheet::SharedPtr<CError> err = Spreadsheet::SharedPtr<CError>::Adopt(new CError);
    scope.Get(scope.Declare(u"ERR", u"Object"))->value.SetObject(err.Get(), true);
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
    return nullptr;
}

} // namespace VBE
