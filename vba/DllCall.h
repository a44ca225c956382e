#pragma once
// Calls of the procedures a module declares with Declare ... Lib.

#include "vba/Interpreter.h"

namespace VBE {

// Loads the library, finds the entry point and calls it with the evaluated
// arguments (variables arrive as aliases, so ByRef integers and text
// buffers are written back); failures are run-time errors 95 at the call.
void CallImportedFunction(const Nodes::CImportedFunction& procedure, std::vector<Interpreter::Argument>& arguments,
                          _st_variant& result, const CNode* callNode);

} // namespace VBE
