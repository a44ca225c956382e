#pragma once
// Automation objects of other programs. This system has no object servers
// to reach: CreateObject knows only the engine's own classes and reports
// any other class as the object system reports a class it cannot find, and
// GetObject fails with the message of the way it was asked.

#include "vba/Engine.h"

namespace WinLib {

class CVbeEngine : public VBE::CEngine {
public:
    // The engine's classes; any other name raises error 95.
    Spreadsheet::SharedPtr<Spreadsheet::Object> CreateObject(const std::u16string& className) override;
};

// Registers the engine above and the GETOBJECT built-in (once per process).
void InstallComBridge();

} // namespace WinLib
