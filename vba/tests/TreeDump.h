#pragma once
// A compact text form of compiled trees, so tests can state whole trees in
// one line: (+ 1 (* 2 3)), [F(1)(2)], (set [C] (new [COLLECTION])).

#include "vba/Node.h"

#include <string>

namespace VbaTest {

std::string Dump(const VBE::CNode* node);

} // namespace VbaTest
