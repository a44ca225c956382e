#pragma once
// Routes the formula library's TEXT() through the number-format engine.

namespace FormatProcessor {

// Installs the engine's format-by-code as TEXT()'s formatter; calling it
// again changes nothing.
void InstallTextFunction();

} // namespace FormatProcessor
