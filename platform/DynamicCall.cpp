/*
 * Loads libraries with dlopen and calls into them through libffi. The handle from LoadLibrary goes
 * to FindEntryPoint, and the address found there to CallEntryPoint, which describes the signature
 * to libffi anew on each call.
 */
#include "platform/DynamicCall.h"

#include "platform/Error.h"

#include <dlfcn.h>
#include <ffi.h>

namespace Platform {

LibraryHandle LoadLibrary(const std::string& name, std::string& error)
{
    // dlopen keeps one handle per library: a second load of a loaded one
    // only counts a reference, and nothing is ever unloaded.
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror may return null, which a std::string must not be given.
        const char* message = ::dlerror();
        error = message ? message : "";
    }
    return library;
}

EntryPoint FindEntryPoint(LibraryHandle library, const std::string& name)
{
    // On Linux dlsym takes a null handle as a search of the whole program, so it would find
    // unrelated symbols.
    if (!library || name.empty())
        return nullptr;
    ::dlerror();
    return ::dlsym(library, name.c_str());
}

std::int32_t CallEntryPoint(EntryPoint entry, const std::vector<CallArgument>& arguments, bool withResult)
{
    if (!entry)
        throw Error("CallEntryPoint: no entry point");
    // Parallel arrays: values points into arguments, and cif keeps the pointer to types, so all
    // must live until ffi_call returns.
    std::vector<ffi_type*> types(arguments.size());
    std::vector<void*> values(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const CallArgument& argument = arguments[i];
        if (argument.kind == CallArgument::Kind::Int32) {
            types[i] = &ffi_type_sint32;
            values[i] = const_cast<std::int32_t*>(&argument.integer);
        } else {
            types[i] = &ffi_type_pointer;
            values[i] = const_cast<void**>(&argument.pointer);
        }
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(arguments.size()),
                     withResult ? &ffi_type_sint32 : &ffi_type_void, types.data()) != FFI_OK)
        throw Error("CallEntryPoint: unsupported signature");
    // Integer results arrive widened to a full register.
    ffi_arg result = 0;
    ffi_call(&cif, FFI_FN(entry), &result, values.data());
    // Keeps the low 32 bits, so a widened -1 is -1 again.
    return withResult ? static_cast<std::int32_t>(result) : 0;
}

} // namespace Platform
