// Calls of Declare'd procedures: the library is loaded by the system
// loader, the entry point called with the platform's C calling convention.
// Parameters are 32-bit integers (ByVal as values, ByRef through a 32-bit
// cell written back afterwards) and texts (an ANSI buffer whose contents
// come back into the caller's variable); the result is a 32-bit integer.

#include "vba/DllCall.h"

#include "vba/BuiltinArguments.h"
#include "vba/Engine.h"

#include "foundation/CharCase.h"
#include "foundation/CodePages.h"
#include "foundation/Utf.h"
#include "platform/DynamicCall.h"

#include <cmath>
#include <deque>
#include <memory>

namespace VBE {

namespace vba_dll_detail {

void Raise(const std::u16string& message, const CNode* node)
{
    CEngine::Instance().RaiseError(message, node, 95);
}

bool IsIntegerType(const std::u16string& typeName)
{
    return Utils::EqualsNoCase(typeName, u"Long") || Utils::EqualsNoCase(typeName, u"Integer");
}

// A value's numeric conversion cut to 32 bits.
std::int32_t ToInt32(const _st_variant& value)
{
    const double number = BuiltinArguments::Number(&value, 0);
    if (!std::isfinite(number) || std::fabs(number) > 9.2e18)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(number)));
}

// One parameter's marshalling for one call.
struct Marshaller {
    const Nodes::CArgument* parameter = nullptr;
    _st_variant* value = nullptr; // null without an argument
    bool text = false;
    std::int32_t integer = 0;
    // The text plus its terminator. A library that writes past it corrupts
    // memory: Declare cannot tell how large a buffer a function expects.
    std::vector<char> buffer = std::vector<char>(1, '\0');
};

} // namespace vba_dll_detail

void CallImportedFunction(const Nodes::CImportedFunction& procedure, std::vector<Interpreter::Argument>& arguments,
                          _st_variant& result, const CNode* callNode)
{
    using namespace vba_dll_detail;
    // A library runs native code the moment it loads: a book whose code may
    // not run never gets that far, whoever calls its declaration.
    CEngine& engine = CEngine::Instance();
    const CModuleImpl* module = ModuleOf(procedure);
    const CCallContext* caller = engine.CurrentContext();
    for (const Spreadsheet::Book* book : {module ? module->Book() : nullptr, caller ? caller->book : nullptr})
        if (book && !engine.Host().RunsCodeOf(*book))
            return Raise(MacrosDisabledMessage(*book), callNode);
    // A failure before the call, even when resumed, makes no call.
    if (procedure.library.empty())
        return Raise(u"DLL name is empty", callNode);
    std::string loaderError;
    const Platform::LibraryHandle library = Platform::LoadLibrary(Utils::ToUtf8(procedure.library), loaderError);
    if (!library)
        return Raise(u"Unable to load '" + procedure.library + u"'\n" + Utils::DecodeUtf8(loaderError), callNode);
    const std::u16string& entryName = procedure.alias.empty() ? procedure.writtenName : procedure.alias;
    const Platform::EntryPoint entry = Platform::FindEntryPoint(library, Utils::WideToAnsi(entryName));
    if (!entry)
        return Raise(u"Function '" + procedure.writtenName + u"' not found in '" + procedure.library + u"'",
                     callNode);

    std::deque<Marshaller> marshallers(procedure.parameters.size());
    for (std::size_t i = procedure.parameters.size(); i-- > 0;) {
        const Nodes::CArgument& parameter = *procedure.parameters[i];
        Marshaller& marshaller = marshallers[i];
        marshaller.parameter = &parameter;
        const bool integer = IsIntegerType(parameter.type.typeName);
        marshaller.text = Utils::EqualsNoCase(parameter.type.typeName, u"String");
        if (!integer && !marshaller.text)
            return Raise(u"Type '" + parameter.type.typeName + u"' in function argument '" + parameter.name +
                             u"' is not supported.",
                         callNode);
        if (i < arguments.size() && !arguments[i].omitted)
            marshaller.value = &arguments[i].value;
        if (!marshaller.value)
            continue;
        if (integer)
            marshaller.integer = ToInt32(*marshaller.value);
        else if (marshaller.value->IsString()) {
            const std::string text = Utils::WideToAnsi(marshaller.value->GetString());
            marshaller.buffer.assign(text.begin(), text.end());
            marshaller.buffer.push_back('\0');
        }
    }
    bool keepResult = !procedure.isSub;
    if (keepResult && !IsIntegerType(procedure.resultType.typeName)) {
        // Resumed, the call is still made and its result dropped.
        Raise(u"Type '" + procedure.resultType.typeName + u"' in function '" + procedure.writtenName +
                  u"' is not supported.",
              callNode);
        keepResult = false;
    }

    std::vector<Platform::CallArgument> values(marshallers.size());
    for (std::size_t i = 0; i < marshallers.size(); ++i) {
        Marshaller& marshaller = marshallers[i];
        if (marshaller.text) {
            values[i].kind = Platform::CallArgument::Kind::Pointer;
            values[i].pointer = marshaller.buffer.data();
        } else if (marshaller.parameter->byVal) {
            values[i].integer = marshaller.integer;
        } else {
            values[i].kind = Platform::CallArgument::Kind::Pointer;
            values[i].pointer = &marshaller.integer;
        }
    }
    const std::int32_t returned = Platform::CallEntryPoint(entry, values, !procedure.isSub);

    for (Marshaller& marshaller : marshallers) {
        if (!marshaller.value)
            continue;
        if (marshaller.text) {
            // Up to the terminator the library left.
            const std::u16string text = Utils::AnsiToWide(marshaller.buffer.data());
            if (!marshaller.value->IsString() || marshaller.value->GetString() != text)
                *marshaller.value = text;
        } else if (!marshaller.parameter->byVal) {
            *marshaller.value = static_cast<double>(marshaller.integer);
        }
    }
    if (keepResult)
        result = static_cast<double>(returned);
}

} // namespace VBE
