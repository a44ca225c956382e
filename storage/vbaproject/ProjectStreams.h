#pragma once
// The uncompressed streams of a project storage: the "PROJECT" text with the
// project's identity, module kinds and protection state, the "PROJECTwm" name
// map and the 7-byte "_VBA_PROJECT" header.

#include <cstdint>
#include <string_view>
#include <vector>

namespace Spreadsheet {
class Book;
namespace Vba {
class Module;
class Project;
struct ProjectSettings;
} // namespace Vba
} // namespace Spreadsheet

namespace VbStg::Impl {

using ModuleList = std::vector<Spreadsheet::Vba::Module*>;

// Takes the properties of the "PROJECT" text (lines split at CR LF) into the
// settings; everything after a "[Host Extender Info]" or "[Workspace]" line
// is ignored.
void ReadProjectInfo(std::u16string_view text, Spreadsheet::Vba::ProjectSettings& settings);
// The class names of the "BaseClass" lines, in their order: the order of
// the project's forms.
std::vector<std::u16string> ReadBaseClasses(std::u16string_view text);
// The module names of the "Document" lines ("Sheet1/&H00000000" gives
// Sheet1), in their order: the project's document modules.
std::vector<std::u16string> ReadDocuments(std::u16string_view text);

// The "PROJECT" stream of the book's project, in the project's code page.
std::vector<std::uint8_t> ProjectInfoBytes(const Spreadsheet::Book& book, const Spreadsheet::Vba::Project& project,
                                           const ModuleList& modules);
// The "PROJECTwm" stream: each module name in the code page and in UTF-16.
std::vector<std::uint8_t> NameMapBytes(const ModuleList& modules, unsigned codePage);
// The "_VBA_PROJECT" stream, which marks the project as having no compiled
// code for any particular version.
std::vector<std::uint8_t> VersionHeaderBytes();

} // namespace VbStg::Impl
