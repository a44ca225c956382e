#pragma once
// The "dir" stream (project information, references and one record group
// per module) and the module streams with each module's attribute lines and
// source text.

#include "foundation/ComUtils.h"
#include "storage/vbaproject/ProjectStreams.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
namespace Vba {
class Module;
class ModuleAttribute;
class Project;
} // namespace Vba
} // namespace Spreadsheet

namespace VbStg::Impl {

// Names of the streams and storages that failed to load, for the one line
// that reports an incomplete load.
using LoadFailures = std::vector<std::u16string>;

// The code page a decompressed "dir" names (its PROJECTCODEPAGE record), or
// 0 when it names none.
std::uint16_t DirCodePage(std::span<const std::uint8_t> dir);

// Reads the decompressed "dir" into the book's project, with the module
// streams of "VBA" and the user forms of the project root storage. True when
// every module record group that the dir announces was read; records are
// taken by their identifiers, and unknown ones are skipped by their size.
bool ReadDir(std::span<const std::uint8_t> dir, Spreadsheet::Book& book, const ComUtils::Storage& root,
             const ComUtils::Storage& vba, LoadFailures& failures);

enum class ModuleText { Set, None, Failed };

// Reads a module stream: the module gets its attributes and code (Set), or
// stays as it was because the text offset is the stream's end (None) or the
// stream is missing or damaged (Failed). The source decompresses to at
// most sourceLeft bytes, which it then spends: all modules of a project
// together stay within one stream's limit, not that limit once per module.
ModuleText ReadModuleStream(const ComUtils::Storage& vba, const std::u16string& streamName, std::uint32_t offset,
                            Spreadsheet::Vba::Module& module, unsigned codePage, std::size_t& sourceLeft);

// Binds a newly loaded module that owns a user form to the book, a sheet or
// the form, as its "VB_Base" attribute says.
void BindOwner(const Spreadsheet::Vba::ModuleAttribute& attribute, Spreadsheet::Vba::Module& module,
               Spreadsheet::Book& book);

// The uncompressed "dir" of the project with the modules in list order.
std::vector<std::uint8_t> DirBytes(const Spreadsheet::Vba::Project& project, const ModuleList& modules);
// The compressed module stream (attribute lines, then the code); empty when
// the module has neither.
std::vector<std::uint8_t> ModuleStreamBytes(const Spreadsheet::Vba::Module& module, unsigned codePage);

} // namespace VbStg::Impl
