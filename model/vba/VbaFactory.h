#pragma once
// The creation operations of the application's object factory that the form
// and VBA project model call itself. The application installs its factory,
// which returns the layered classes; until then the plain model classes are
// made.

#include <cstdint>

namespace Spreadsheet::Vba {

class CodeLine;
class Control;

class ObjectFactory {
public:
    virtual ~ObjectFactory() = default;
    // Each returns a new object with one reference held by the caller.
    virtual CodeLine* CreateCodeLine();
    // Null for a kind code the factory does not make.
    virtual Control* CreateControl(std::int32_t kind);
};

// The plain model class for a control kind code; null for any other code.
Control* CreatePlainControl(std::int32_t kind);

// The installed factory, or the plain one.
ObjectFactory& Factory();
// Null restores the plain factory. The caller keeps the factory alive while
// it is installed.
void InstallFactory(ObjectFactory* factory);

} // namespace Spreadsheet::Vba
