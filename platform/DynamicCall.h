#pragma once
// Calls into shared libraries with a signature known only at run time: load
// a library, find an entry point, call it with 32-bit integer and pointer
// arguments and a 32-bit integer result, in the platform's C calling
// convention. Libraries stay loaded for the life of the process.

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// A loaded library; null is none.
using LibraryHandle = void*;
using EntryPoint = void*;

// The library as the system loader finds the name: a name with '/' is a
// path, a bare name follows the loader's search (never the current folder
// unless the system's own search names it). Null on failure, with the
// loader's message.
LibraryHandle LoadLibrary(const std::string& name, std::string& error);
// The exported entry point of that exact (case-sensitive) name, or null.
EntryPoint FindEntryPoint(LibraryHandle library, const std::string& name);

struct CallArgument {
    enum class Kind { Int32, Pointer };
    Kind kind = Kind::Int32;
    std::int32_t integer = 0;
    void* pointer = nullptr;
};

// Calls the entry point with the arguments in order; the 32-bit result, or
// 0 when withResult is false (the entry point returns nothing).
std::int32_t CallEntryPoint(EntryPoint entry, const std::vector<CallArgument>& arguments, bool withResult);

} // namespace Platform
