#pragma once
// Counts one level of recursive parsing and refuses to go beyond the
// compiler's nesting bound, so hostile text cannot exhaust the stack.

#include "vba/Compiler.h"

namespace VbCompiler {

class CCompiler::NestingGuard {
public:
    explicit NestingGuard(CCompiler& compiler) : m_compiler(compiler)
    {
        if (compiler.m_nesting >= MaxNesting)
            compiler.Fail(Errors::UnsupportedStatement);
        ++compiler.m_nesting;
    }
    ~NestingGuard() { --m_compiler.m_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    CCompiler& m_compiler;
};

} // namespace VbCompiler
