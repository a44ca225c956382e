#pragma once
// The native handlers of the VBA built-in functions, by family, and the
// clock and random sequence they read, which tests can pin.

#include <optional>

class _st_variant;

namespace VBE {

class CBuiltinFunctions;

// Texts, conversions, arrays and type tests.
void ImplementTextBuiltins(CBuiltinFunctions& table);
// Numbers, dates and times.
void ImplementNumberBuiltins(CBuiltinFunctions& table);
// Format, through the number formats of the running code's book.
void ImplementFormatBuiltin(CBuiltinFunctions& table);
// Message and input boxes, macros, objects, files and folders.
void ImplementInteractionBuiltins(CBuiltinFunctions& table);
// The shortcuts to the active workbook's objects.
void ImplementWorkbookBuiltins(CBuiltinFunctions& table);

// The character Chr (and ChrB, ChrW) makes of its argument: the low 16 bits
// of its whole number, failing as any whole-number argument does. Text
// building appends it without making a text of it first.
char16_t CharacterOf(const _st_variant* code);

// Date, Time and Now read this serial instead of the local clock while it is
// set; nullopt returns them to the clock.
void PinClock(std::optional<double> serial);
// Rnd starts its sequence again, as in a new run of the program.
void RestartRandomSequence();

} // namespace VBE
