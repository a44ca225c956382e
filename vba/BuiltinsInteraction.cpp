// Built-ins that talk to the user, the application and the file system:
// message and input boxes, running macros, creating objects, files and
// folders. Failures raise run-time error 95 with the function's name unless
// another number is given.

#include "vba/Builtins.h"

#include "vba/BuiltinArguments.h"
#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/Files.h"
#include "vba/ValueReaders.h"
#include "vba/VbObject.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "formula/SerialDate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VBE {

namespace builtins_interaction_detail {

using namespace BuiltinArguments;

Spreadsheet::Application& App() { return Spreadsheet::Application::Instance(); }

// A null object leaves the result as it came in, so a host that has nothing to offer makes the
// built-in yield Empty instead of an object holding null.
void SetObjectResult(_st_variant& result, Spreadsheet::Object* object)
{
    if (object)
        result.SetObject(object, true);
}

// ---- Interaction ----

void MsgBoxBuiltin(const CArguments& arguments, _st_variant& result)
{
    // Each name gets the slot at its own position in this list, so the indexes below follow the
    // list and not the order in the call. Inserting a name shifts every index after it.
    const auto slots = Map(arguments, {u"prompt", u"buttons", u"title", u"helpfile", u"context"});
    result = static_cast<double>(App().MsgBox(Text(slots[0]), Whole(slots[1], 0), Text(slots[2])));
}

void InputBoxBuiltin(const CArguments& arguments, _st_variant& result)
{
    const auto slots =
        Map(arguments, {u"prompt", u"title", u"default", u"xpos", u"ypos", u"helpfile", u"context"});
    const std::u16string text = App().InputBox(std::u16string(TextOf(slots[0])), std::u16string(TextOf(slots[1])),
                                               std::u16string(TextOf(slots[2])), Whole(slots[3], 0),
                                               Whole(slots[4], 0));
    result = _st_variant(std::u16string_view(text));
}

void DoEventsBuiltin(const CArguments&, _st_variant&) { App().DoEvents(); }

void RunBuiltin(const CArguments& arguments, _st_variant&)
{
    // A call with no argument at all does nothing, while an argument that reads as an empty text
    // raises 95.
    if (arguments.Count() == 0)
        return;
    const std::u16string name = Text(arguments.Value(0));
    if (name.empty())
        return Fail(u"Run: Invalid argument");
    App().Run(name, {}, true);
}

void CreateObjectBuiltin(const CArguments& arguments, _st_variant& result)
{
    const auto slots = Map(arguments, {u"class", u"servername"});
    std::u16string name = Text(slots[0]);
    // A leading "new:" in any case is cut off before the class is looked up:
    // "New:Scripting.Dictionary" becomes "Scripting.Dictionary". The test for an empty name comes
    // after this, so "new:" alone is refused as well.
    if (name.size() >= 4 && Utils::EqualsNoCase(std::u16string_view(name).substr(0, 4), u"new:"))
        name.erase(0, 4);
    if (name.empty())
        return Fail(u"CreateObject: Invalid class");
    // The handle stays in a local until the result has taken the object; Get() only lends the
    // pointer.
    const auto object = CEngine::Instance().CreateObject(name);
    if (!object)
        return Fail(u"CreateObject: Object was not created");
    SetObjectResult(result, object.Get());
}

void CommandBarsBuiltin(const CArguments& arguments, _st_variant& result)
{
    // CommandBars is the application object's own member. The arguments go on unchanged, so an
    // index given to the built-in reaches that member and its answer becomes the result.
    CVbObject* application = Spreadsheet::Cast::To<CVbObject>(CEngine::Instance().Host().ApplicationObject());
    Utils::Assert(application != nullptr, u"CommandBars: Invalid application object");
    application->Invoke(u"CommandBars", arguments, result);
}

void ScreenUpdatingBuiltin(const CArguments&, _st_variant& result)
{
    // The temporary handle lives to the end of this full expression, which is long enough for the
    // result to take the object.
    SetObjectResult(result, CEngine::Instance().Host().MakeScreenUpdating().Get());
}

void WorksheetFunctionBuiltin(const CArguments&, _st_variant& result)
{
    SetObjectResult(result, CEngine::Instance().Host().WorksheetFunction());
}

// Load succeeds without doing anything and leaves the result Empty.
void LoadBuiltin(const CArguments&, _st_variant&) {}

// Unload works by calling the form's Hide method; the form object itself is not destroyed here.
// With no argument it returns quietly.
void UnloadBuiltin(const CArguments& arguments, _st_variant&)
{
    if (arguments.Count() == 0)
        return;
    const _st_variant* value = arguments.Value(0);
    if (!value)
        return Fail(u"Unload: Invalid Object");
    // The type is tested first, so GetObject is asked only of a value that is an object.
    if (value->Type() != VariantType::Object || !value->GetObject())
        return Fail(u"Unload: Object expected");
    CVbObject* form = VbObjectOf(*value);
    if (!form)
        return Fail(u"Unload: Form Object expected");
    CEngine::Instance().RefuseChangeFromCell(*value->GetObject(), u"Hide", false);
    CArguments none;
    _st_variant ignored;
    // What Hide returns is thrown away; only a failed call is reported, as error 95.
    if (!form->Invoke(u"Hide", none, ignored))
        Fail(u"Unload: Method has failed");
}

// ---- Files ----

// The process-wide Dir search: the matching names, read when it started.
struct DirSearch {
    struct Entry {
        std::u16string name;
        bool folder = false;
    };
    // Sorted by name once StartSearch has finished, and not changed while Dir walks through it.
    std::vector<Entry> entries;
    // Index of the entry the next Dir call looks at; equal to the number of entries when the
    // search is used up.
    std::size_t next = 0;
    // False before the first Dir with a pattern and again after the end was reported, so a Dir
    // without arguments then gives an empty text.
    bool running = false;
};

DirSearch& Search()
{
    // The static object carries the search from one Dir call to the next. There is one for the
    // whole process, so a Dir with a pattern inside a Dir loop replaces the outer search.
    static DirSearch search;
    return search;
}

void StartSearch(const std::u16string& pattern)
{
    DirSearch& search = Search();
    // The old search is dropped before anything can fail. If the folder can't be opened, what
    // remains is a running search with no entries, and Dir answers with an empty text instead of
    // an error.
    search = DirSearch();
    search.running = true;
    const std::string path = SystemPath(pattern);
    // The path is split at its last slash: "/data/x*.csv" searches folder "/data" for "x*.csv".
    // Wildcards therefore work in the last part only, as the folder part goes to opendir
    // literally.
    const auto slash = path.rfind('/');
    // A slash at position 0 needs its own case, because substr(0, 0) would give an empty folder
    // name instead of the root.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "*.*" stands for every name, with a dot or not.
    if (name == "*.*")
        name = "*";
    // A pattern that ends in a slash has no name part and matches nothing.
    DIR* directory = name.empty() ? nullptr : ::opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string found = entry->d_name;
        // FNM_PERIOD lets a leading dot match only a dot written in the pattern, so "*" passes
        // over ".profile" while ".p*" finds it.
        if (found == "." || found == ".." || ::fnmatch(name.c_str(), found.c_str(), FNM_PERIOD) != 0)
            continue;
        struct stat info {};
        // stat follows symbolic links, so a link to a folder counts as a folder. An entry that
        // can't be examined is kept and counts as a file.
        const bool folderEntry = ::stat((folder + "/" + found).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        search.entries.push_back({Utils::DecodeUtf8(found), folderEntry});
    }
    ::closedir(directory);
    // readdir promises no order, so sorting is what makes repeated searches list alike. The order
    // is by UTF-16 code unit, which puts "B" before "a".
    std::sort(search.entries.begin(), search.entries.end(),
              [](const DirSearch::Entry& a, const DirSearch::Entry& b) { return a.name < b.name; });
}

void DirBuiltin(const CArguments& arguments, _st_variant& result)
{
    // This reference stays valid across StartSearch, which assigns a new value into the same
    // static object.
    DirSearch& search = Search();
    if (arguments.Count() > 0) {
        StartSearch(CompletePath(Text(arguments.Value(0))));
        while (search.next < search.entries.size() && search.entries[search.next].folder)
            ++search.next;
    }
    // Reaching the end clears the search, so further calls without a pattern keep giving an empty
    // text until a new pattern starts one.
    if (!search.running || search.next >= search.entries.size()) {
        search = DirSearch();
        result = _st_variant(u"");
        return;
    }
    result = _st_variant(std::u16string_view(search.entries[search.next++].name));
}

// Name old As new: renames a file or folder; the new name must not exist.
void NameAsBuiltin(const CArguments& arguments, _st_variant&)
{
    if (arguments.Count() != 2 || !arguments.Value(0) || !arguments.Value(1))
        return Fail(u"Name: wrong number of arguments", 450);
    const std::u16string from = CompletePath(Text(arguments.Value(0)));
    const std::u16string to = CompletePath(Text(arguments.Value(1)));
    struct stat info {};
    // An empty path is tested first so that stat never sees it. The same order is used for the
    // target below.
    if (from.empty() || ::stat(SystemPath(from).c_str(), &info) != 0)
        return Fail(u"File '" + from + u"' not found", 53);
    // rename would silently replace an existing file, so the target is tested beforehand. lstat
    // does not follow links, so even a link that points nowhere counts as existing.
    if (to.empty() || ::lstat(SystemPath(to).c_str(), &info) == 0)
        return Fail(u"File '" + to + u"' already exists", 58);
    // What still fails here, such as a move to another file system, is reported as 75.
    if (::rename(SystemPath(from).c_str(), SystemPath(to).c_str()) != 0)
        return Fail(u"Path/File access error: '" + to + u"'", 75);
}

void ChDirBuiltin(const CArguments& arguments, _st_variant&)
{
    if (arguments.Count() != 1 || !arguments.Value(0))
        return Fail(u"ChDir: wrong number of arguments", 450);
    // The path is tidied by its text alone: "/a/b/../c/" normalises to "/a/c/", and the loop below
    // cuts it to "/a/c". The size test in that loop keeps the root "/" from becoming empty.
    const std::u16string completed = CompletePath(Text(arguments.Value(0)));
    std::u16string path =
        completed.empty() ? completed
                          : Utils::DecodeUtf8(std::filesystem::path(SystemPath(completed)).lexically_normal().string());
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    struct stat info {};
    if (path.empty() || ::stat(SystemPath(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail(u"Path not found: '" + path + u"'", 76);
    // Only the engine's folder changes; the working directory of the process stays where it was. A
    // path that failed the test above leaves the earlier folder in force.
    CEngine::Instance().currentFolder = path;
}

void CurDirBuiltin(const CArguments&, _st_variant& result)
{
    // Three sources are tried in order: the folder ChDir stored, the active book's folder, and the
    // working directory of the process.
    if (!CEngine::Instance().currentFolder.empty()) {
        result = _st_variant(std::u16string_view(CEngine::Instance().currentFolder));
        return;
    }
    // The folder relative paths resolve against: the active book's.
    const std::u16string bookFolder = CompletePath(u".");
    // An unchanged "." means there was no folder to complete it with. Otherwise the text ends in
    // "/.", and those two characters are cut: "/home/books/." gives "/home/books".
    if (bookFolder != u".") {
        result = _st_variant(std::u16string_view(bookFolder).substr(0, bookFolder.size() - 2));
        return;
    }
    std::error_code error;
    // The error_code form doesn't throw; a failure gives an empty text.
    const std::filesystem::path current = std::filesystem::current_path(error);
    result = _st_variant(std::u16string_view(error ? std::u16string() : Utils::DecodeUtf8(current.string())));
}

void EofBuiltin(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return;
    // The fraction is dropped, so 1.9 means file 1. The range check must come before the cast
    // below, since converting a negative or too large double to an unsigned integer is undefined.
    const double number = std::trunc(Number(arguments.Value(0), 0));
    if (!CheckFileNumber(number))
        return;
    result = _st_variant(CEngine::Instance().GetFile(static_cast<std::uint32_t>(number)).AtEnd());
}

void FileCopyBuiltin(const CArguments& arguments, _st_variant&)
{
    if (arguments.Count() != 2)
        return Fail(u"FileCopy: wrong number of arguments");
    const std::u16string source = CompletePath(Text(arguments.Value(0)));
    const std::u16string target = CompletePath(Text(arguments.Value(1)));
    std::error_code error;
    // An existing target is overwritten. Failures arrive in the error code, not as exceptions, and
    // end up in the message.
    std::filesystem::copy_file(SystemPath(source), SystemPath(target),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        Fail(u"Unable to copy '" + source + u"' to '" + target + u"'. Error description:\n" +
             Utils::DecodeUtf8(error.message()));
}

void FreeFileBuiltin(const CArguments&, _st_variant& result)
{
    const std::uint32_t number = CEngine::Instance().FreeFile();
    // Zero is FreeFile's sign that no number is left, so it can't be handed out as a file number.
    if (number == 0)
        return Fail(u"Too many files", 67);
    result = static_cast<double>(number);
}

void GetAttrBuiltin(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() == 0 || !arguments.Value(0))
        return Fail(u"GetAttr: Path was not passed");
    const std::u16string path = CompletePath(Text(arguments.Value(0)));
    const std::string system = SystemPath(path);
    struct stat info {};
    if (path.empty() || ::stat(system.c_str(), &info) != 0)
        return Fail(u"File '" + path + u"' not found", 53);
    // The result is a sum of VBA's attribute flags: 16 for a folder, 32 for an ordinary file, 1
    // for read-only and 2 for hidden. A write-protected file named ".env" gives 32 + 1 + 2 = 35.
    double attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes += 16;
    else
        attributes += 32;
    // Read-only means that nobody has a write bit; whether this process may write is not asked.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes += 1;
    const auto slash = system.rfind('/');
    const std::string name = slash == std::string::npos ? system : system.substr(slash + 1);
    // Hidden follows the leading-dot custom, with "." and ".." left out because they are folder
    // references and not names.
    if (name.size() > 1 && name.front() == '.' && name != "..")
        attributes += 2;
    result = attributes;
}

// The completed path of a file statement's first argument; raises 53
// when the argument is missing or names nothing.
bool ExistingPath(const CArguments& arguments, const char16_t* what, std::u16string& path, struct stat& info)
{
    // A wrong number of arguments or a missing value raises 450; 53 is kept for a path that is
    // empty or can't be examined. After false the error is already raised, so callers just return.
    // After true, info describes the file.
    if (arguments.Count() != 1 || !arguments.Value(0)) {
        Fail(std::u16string(what) + u": wrong number of arguments", 450);
        return false;
    }
    path = CompletePath(Text(arguments.Value(0)));
    if (path.empty() || ::stat(SystemPath(path).c_str(), &info) != 0) {
        Fail(u"File '" + path + u"' not found", 53);
        return false;
    }
    return true;
}

void KillBuiltin(const CArguments& arguments, _st_variant&)
{
    std::u16string path;
    struct stat info {};
    if (!ExistingPath(arguments, u"Kill", path, info))
        return;
    // Folders are refused before unlink is tried, and both cases raise the same error.
    if (S_ISDIR(info.st_mode) || ::unlink(SystemPath(path).c_str()) != 0)
        Fail(u"Path/File access error: '" + path + u"'", 75);
}

void MkDirBuiltin(const CArguments& arguments, _st_variant&)
{
    if (arguments.Count() != 1 || !arguments.Value(0))
        return Fail(u"MkDir: wrong number of arguments", 450);
    const std::u16string path = CompletePath(Text(arguments.Value(0)));
    // mkdir makes the last folder only, so its parent must exist. The process umask takes its bits
    // away from 0777.
    if (path.empty() || ::mkdir(SystemPath(path).c_str(), 0777) != 0)
        Fail(u"Path/File access error: '" + path + u"'", errno == ENOENT ? 76 : 75);
}

void RmDirBuiltin(const CArguments& arguments, _st_variant&)
{
    std::u16string path;
    struct stat info {};
    if (!ExistingPath(arguments, u"RmDir", path, info))
        return;
    // rmdir removes empty folders only, so one that still has entries raises 75 and keeps its
    // contents.
    if (!S_ISDIR(info.st_mode) || ::rmdir(SystemPath(path).c_str()) != 0)
        Fail(u"Path/File access error: '" + path + u"'", 75);
}

void FileLenBuiltin(const CArguments& arguments, _st_variant& result)
{
    std::u16string path;
    struct stat info {};
    // On failure ExistingPath has raised the error and the result stays Empty. A double holds
    // sizes exactly up to 2^53 bytes.
    if (ExistingPath(arguments, u"FileLen", path, info))
        result = static_cast<double>(info.st_size);
}

void FileDateTimeBuiltin(const CArguments& arguments, _st_variant& result)
{
    std::u16string path;
    struct stat info {};
    if (!ExistingPath(arguments, u"FileDateTime", path, info))
        return;
    std::tm local {};
    const std::time_t modified = info.st_mtime;
    // The stamp is turned into local time, so the same file can show another hour under another
    // time zone.
    if (!::localtime_r(&modified, &local))
        return Fail(u"File '" + path + u"' not found", 53);
    // tm counts months from 0 and years from 1900, hence the two corrections. DateToSerial takes
    // the month first, then the year, then the day.
    const double day = Utils::DateToSerial(local.tm_mon + 1, local.tm_year + 1900, local.tm_mday);
    // The time of day as a fraction of 86400 seconds: 18:30:00 is 66600 / 86400, about 0.7708.
    const double time = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
    result = _st_variant(day + time, VariantType::Date);
}

} // namespace builtins_interaction_detail

void ImplementInteractionBuiltins(CBuiltinFunctions& table)
{
    using namespace builtins_interaction_detail;
    table.Implement(u"MSGBOX", MsgBoxBuiltin);
    table.Implement(u"INPUTBOX", InputBoxBuiltin);
    table.Implement(u"DOEVENTS", DoEventsBuiltin);
    table.Implement(u"RUN", RunBuiltin);
    table.Implement(u"CREATEOBJECT", CreateObjectBuiltin);
    table.Implement(u"COMMANDBARS", CommandBarsBuiltin);
    table.Implement(u"SCREENUPDATING", ScreenUpdatingBuiltin);
    table.Implement(u"WORKSHEETFUNCTION", WorksheetFunctionBuiltin);
    table.Implement(u"LOAD", LoadBuiltin);
    table.Implement(u"UNLOAD", UnloadBuiltin);
    table.Implement(u"CURDIR", CurDirBuiltin);
    table.Implement(u"DIR", DirBuiltin);
    table.Implement(u"EOF", EofBuiltin);
    table.Implement(u"FILECOPY", FileCopyBuiltin);
    table.Implement(u"FREEFILE", FreeFileBuiltin);
    table.Implement(u"GETATTR", GetAttrBuiltin);
    table.Implement(u"KILL", KillBuiltin);
    table.Implement(u"CHDIR", ChDirBuiltin);
    // The blank in this name keeps it apart from anything that can be written as an ordinary call;
    // it belongs to the Name ... As statement.
    table.Implement(u"NAME AS", NameAsBuiltin);
    table.Implement(u"MKDIR", MkDirBuiltin);
    table.Implement(u"RMDIR", RmDirBuiltin);
    table.Implement(u"FILELEN", FileLenBuiltin);
    table.Implement(u"FILEDATETIME", FileDateTimeBuiltin);
}

} // namespace VBE
