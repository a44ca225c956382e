#pragma once
// Compiles module text into a fresh module of a real book, so tests see the
// tree, the book's console and the errors with their places.

#include "vba/Compiler.h"

#include "model/Book.h"

#include "foundation/Utf.h"

#include <string>

namespace VbaTest {

class CCompiledModule {
public:
    explicit CCompiledModule(std::string_view source,
                             const VbCompiler::CConditionEvaluator& evaluator = VbCompiler::DefaultConditionEvaluator())
        : book(Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book))
    {
        module.SetModuleName(u"Module1");
        Spreadsheet::ConsolePrefix prefix(book->GetConsole(), u"VBA> ");
        errors = VbCompiler::CompileModule(Utils::DecodeUtf8(source), module, book.Get(), evaluator);
    }

    std::string Console() const { return Utils::ToUtf8(book->GetConsole().Text()); }
    const VBE::CNode& Root() const { return module.Root(); }
    // The procedure at the root position, or null.
    const VBE::Nodes::CFunction* Procedure(std::size_t index) const
    {
        return VBE::NodeAs<VBE::Nodes::CFunction>(module.Root().Child(index));
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    VBE::CModuleImpl module;
    std::vector<VbCompiler::CException> errors;
};

} // namespace VbaTest
