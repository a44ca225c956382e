#pragma once
// A procedure's body in a flat form for the shapes hot code is made of: If,
// stores into plain variables, + - * and comparisons, and calls of the
// project's procedures, each piece with its operands and slots worked out
// once. Every piece keeps its node: other statements and expressions, and
// any operand that is no plain number, go through the tree interpreter, so
// the flat form changes speed, never behaviour. Bodies with On Error,
// Resume, GoTo or labels keep the tree: their jumps need it.

#include "vba/Engine.h"

namespace VBE::Interpreter {

class CFlatBody;

// The flat form of the procedure's body made now, once after linking.
CFlatBody* MakeFlatBodyOf(Nodes::CFunction& procedure);

// The flat form of the procedure's body, made on first use after linking;
// null when the body has none. Asked on every call.
inline CFlatBody* FlatBodyOf(Nodes::CFunction& procedure)
{
    return procedure.flatChecked ? procedure.flatBody.get() : MakeFlatBodyOf(procedure);
}

// Runs the body in its flat form, as the running procedure, in the current
// context, which the caller set up for it; false when the context or the
// On Error state does not fit the flat form, with nothing run.
bool RunFlatBody(Nodes::CFunction& procedure, CFlatBody& body, CCallContext& context);

} // namespace VBE::Interpreter
